import { describe, expect, it } from "vitest";
import { websites, type Website } from "./catalogue";
import { chunkPattern, matchSites, scoreSites } from "./matcher";

const EPS = 2 ** -52;
/** A text that begins a name: an exact hit at 0, raised to the floor score. */
const PREFIX = 0.001;
/** Score of a candidate: errors over pattern length, plus distance from the start over 100. */
// Written in the matcher's order of operations, so 1/3 + 4/100 is the very double it yields.
const at = (errors: number, length: number, position: number) => errors / length + position / 100;

const scored = (input: string) => scoreSites(websites, input).map(({ site, score }) => [site.name, score]);

describe("matchSites on the catalogue", () => {
  it.each<[string, Array<[string, number]>]>([
    [
      "goo",
      [
        ["Google", PREFIX],
        ["Zoom", at(1, 3, 0)],
        ["Facebook", at(1, 3, 4)],
      ],
    ],
    ["gle", [["Google", at(0, 3, 3)]]],
    ["tube", [["YouTube", at(0, 4, 3)]]],
    ["gogle", [["Google", at(1, 5, 0)]]],
    ["yotube", [["YouTube", at(1, 6, 0)]]],
    [
      "redit",
      [
        ["Reddit", at(1, 5, 0)],
        ["Medium", at(2, 5, 0)],
        ["LinkedIn", at(2, 5, 3)],
        ["Wikipedia", at(2, 5, 4)],
        ["Pinterest", at(2, 5, 5)],
      ],
    ],
    [
      "twi",
      [
        ["Twitter", PREFIX],
        ["Twitch", PREFIX],
        ["Wikipedia", at(1, 3, 0)],
        ["Notion", at(1, 3, 2)],
        ["Spotify", at(1, 3, 3)],
      ],
    ],
    [
      "twich",
      [
        ["Twitch", at(1, 5, 0)],
        ["Twitter", at(2, 5, 0)],
      ],
    ],
    [
      "twitch",
      [
        ["Twitch", EPS],
        ["Twitter", at(2, 6, 0)],
        ["Github", at(3, 6, 0)],
      ],
    ],
    [
      "git",
      [
        ["Github", PREFIX],
        ["Twitter", at(1, 3, 1)],
        ["Twitch", at(1, 3, 1)],
        ["Reddit", at(1, 3, 3)],
        ["ChatGpt", at(1, 3, 4)],
      ],
    ],
    [
      "gpt",
      [
        ["ChatGpt", at(0, 3, 4)],
        ["Github", at(1, 3, 0)],
      ],
    ],
    [
      "zom",
      [
        ["Zoom", at(1, 3, 0)],
        ["Amazon", at(1, 3, 3)],
      ],
    ],
    ["quroa", [["Quora", at(2, 5, 0)]]],
    ["gmial", [["Gmail", at(2, 5, 0)]]],
    ["ytb", [["Monkeytype", at(1, 3, 5)]]],
    [
      "book",
      [
        ["Facebook", at(0, 4, 4)],
        ["Google", 0.5],
        ["Monkeytype", 0.5],
        ["Zoom", 0.5],
      ],
    ],
    [
      "ooo",
      [
        ["Google", at(1, 3, 0)],
        ["Zoom", at(1, 3, 0)],
        ["Facebook", at(1, 3, 4)],
      ],
    ],
    [
      "abc",
      [
        ["Facebook", at(1, 3, 1)],
        ["Slack", at(1, 3, 2)],
      ],
    ],
    ["you tube", [["YouTube", at(1, 8, 0)]]],
    ["amazon.com", [["Amazon", at(4, 10, 0)]]],
    [
      "^goo",
      [
        ["Google", at(1, 4, 0)],
        ["Zoom", at(2, 4, 0)],
      ],
    ],
    ["GMAIL", [["Gmail", EPS]]],
    ["youtube", [["YouTube", EPS]]],
    ["YOUTUBE", [["YouTube", EPS]]],
    ["monkeytypemonkeytype", [["Monkeytype", 0.5]]],
    ["xyz", []],
    ["google search", []],
    ["", []],
  ])("%j scores exactly as expected, best first", (input, expected) => {
    expect(scored(input)).toEqual(expected);
  });

  it.each([
    ["21 characters", "abcdefghijklmnopqrstu"],
    ["32 characters", "youtube youtube youtube youtube "],
    ["33 characters", "google".repeat(5) + "goo"],
    ["70 characters", "twitch".repeat(11) + "twit"],
  ])("matches nothing and does not fail for %s", (_label, input) => {
    expect(matchSites(websites, input)).toEqual([]);
  });

  it("returns the catalogue's own records", () => {
    const [first] = matchSites(websites, "tube");
    expect(first).toBe(websites[4]);
  });
});

describe("chunkPattern", () => {
  it.each([
    [0, []],
    [5, [0]],
    [32, [0]],
    [33, [0, 1]],
    [40, [0, 8]],
    [64, [0, 32]],
    [70, [0, 32, 38]],
  ])("splits a pattern of %i code units at %j", (length, starts) => {
    const pattern = Array.from({ length }, (_, i) => String.fromCharCode(97 + (i % 26))).join("");
    const chunks = chunkPattern(pattern);
    expect(chunks.map((c) => c.start)).toEqual(starts);
    for (const c of chunks) expect(c.text).toBe(pattern.slice(c.start, c.start + 32));
  });

  it("gives the first character the highest bit and repeated characters several bits", () => {
    const [chunk] = chunkPattern("gogle");
    expect(Object.fromEntries(chunk!.masks)).toEqual({ g: 0b10100, o: 0b01000, l: 0b00010, e: 0b00001 });
    // The top bit of a full 32-unit chunk must stay an unsigned mask.
    const [wide] = chunkPattern("z" + "a".repeat(31));
    expect(wide!.masks.get("z")).toBe(2 ** 31);
    expect(wide!.masks.get("a")).toBe(2 ** 31 - 1);
  });
});

describe("scoreSites on other records", () => {
  const record = (name: string): Website => ({ name, url: "", SearchURL: "", colorTheme: "" });

  it("weighs many-word names by 1/sqrt(words), rounded to three places", () => {
    const data = [record("   "), record("lo fi beats"), record("you  tube"), record("lo\tfi")];
    expect(scoreSites(data, "beats")).toEqual([{ site: data[1], score: Math.pow(0.06, 0.577) }]);
    expect(scoreSites(data, "YOU  TUBE")[0]).toEqual({ site: data[2], score: Math.pow(EPS, 0.707) });
    // A tab is not a word break.
    expect(scoreSites(data, "fi").find((s) => s.site === data[3])?.score).toBe(0.03);
  });

  it("never returns a blank name", () => {
    expect(matchSites([record(""), record("   ")], " ")).toEqual([]);
  });

  it("averages all chunks of a long text, each searched from its own start", () => {
    // 34 units: chunks of 32 at 0 and 2. The first hits the name at 0 (0.001).
    // The second expects position 2; its first full match, scanning leftwards,
    // starts at 1 (1/100) and, being at or left of the expected position, ends
    // the scan before position 0 (2/100) is looked at. (0.001 + 0.01) / 2.
    const data = [record("a".repeat(33) + "b")];
    expect(scoreSites(data, "a".repeat(34))).toEqual([{ site: data[0], score: (0.001 + 0.01) / 2 }]);
  });

  it("keeps input order for equal scores", () => {
    const data = [record("beta"), record("alpha"), record("alpha")];
    expect(matchSites(data, "alpha")).toEqual([data[1], data[2]]);
  });
});

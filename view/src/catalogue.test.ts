import { describe, expect, it } from "vitest";
import { findByName, findByPrefix, websites } from "./catalogue";

// The rule the host applies before it opens an address, close enough for ASCII hosts.
const OPENABLE = /^((mailto:\w+)|(tel:\w+)|(https?:\/\/\w+)).+/u;

describe("catalogue", () => {
  it("holds the 24 sites in order with their colours", () => {
    expect(websites.map((w) => `${w.name} ${w.colorTheme}`)).toEqual([
      "Google #FABB05",
      "Facebook #316FF6",
      "Twitter #1da1f2",
      "LinkedIn #0077b5",
      "YouTube #FF0000",
      "Instagram #F70262",
      "Pinterest #b7081b",
      "Twitch #9670DC",
      "Reddit #F72617",
      "Amazon #ff9600",
      "Wikipedia #000000",
      "Spotify #09d659",
      "Netflix #de0912",
      "ChatGpt #78ad9f",
      "Gmail #34a853",
      "Github #010409",
      "Monkeytype #e2b718",
      "Medium #292929",
      "Notion #000000",
      "Slack #1da1f2",
      "Whatsapp #46ca57",
      "Discord #5765f2",
      "Zoom #298dff",
      "Quora #ba2722",
    ]);
  });

  it.each(websites.map((w) => [w.name, w] as const))("%s has openable addresses", (_n, w) => {
    expect(w.url).toMatch(/^https:\/\/[a-z0-9.-]+$/);
    for (const address of [w.url, w.SearchURL, w.SearchURL + "lo+fi"]) {
      expect(address).toMatch(OPENABLE);
    }
    const searchHost = new URL(w.SearchURL).host;
    if (w.name === "Wikipedia" || w.name === "Spotify") expect(searchHost).not.toBe(new URL(w.url).host);
    else expect(searchHost).toBe(new URL(w.url).host);
  });

  it("has no search page of its own for Notion, Slack, Whatsapp, Discord and Zoom", () => {
    expect(websites.filter((w) => w.SearchURL === w.url).map((w) => w.name)).toEqual([
      "Notion",
      "Slack",
      "Whatsapp",
      "Discord",
      "Zoom",
    ]);
  });

  it.each([
    ["Reddit", "https://www.reddit.com/search/?q=lo+fi", "search", "lo fi"],
    ["Wikipedia", "https://en.wikipedia.org/wiki/lo+fi", "path", "/wiki/lo+fi"],
    ["Gmail", "https://mail.google.com/mail/u/0/#search/lo+fi", "hash", "#search/lo+fi"],
  ])("puts %s's search text where the site reads it", (name, address, part, value) => {
    const search = findByName(name)!.SearchURL + "lo+fi";
    expect(search).toBe(address);
    const parsed = new URL(search);
    if (part === "search") expect(parsed.searchParams.get("q")).toBe(value);
    else if (part === "path") expect(parsed.pathname).toBe(value);
    else expect(parsed.hash).toBe(value);
  });

  it.each([
    ["GMAIL", "Gmail"],
    ["gmail", "Gmail"],
    ["Gmail", "Gmail"],
    ["youtube", "YouTube"],
    ["gmai", undefined],
    ["", undefined],
  ])("finds %j by name: %s", (text, expected) => {
    expect(findByName(text)?.name).toBe(expected);
  });

  it.each([
    ["twi", "Twitter"],
    ["twit", "Twitter"],
    ["twitc", "Twitch"],
    ["TWITC", "Twitch"],
    ["you", "YouTube"],
    ["xyz", undefined],
    ["googlex", undefined],
  ])("finds %j by prefix: %s", (text, expected) => {
    expect(findByPrefix(text)?.name).toBe(expected);
  });

  it("returns the catalogue's own, frozen records", () => {
    expect(findByPrefix("you")).toBe(websites[4]);
    expect(Object.isFrozen(websites) && websites.every(Object.isFrozen)).toBe(true);
  });
});

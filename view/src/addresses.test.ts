import { describe, expect, it } from "vitest";
import { homeUrlFor, plusToSpaces, searchUrlFor, spacesToPlus } from "./addresses";

const GOOGLE_SEARCH = "https://www.google.com/search?q=";

describe("address texts", () => {
  it.each([
    ["lo fi", "lo+fi"],
    ["  a  b ", "++a++b+"],
    ["c++", "c++"],
    ["", ""],
  ])("spacesToPlus(%j) is %j", (text, stored) => {
    expect(spacesToPlus(text)).toBe(stored);
  });

  it.each([
    ["lo+fi", "lo fi"],
    ["c++", "c  "],
    ["a b", "a b"],
  ])("plusToSpaces(%j) is %j", (stored, shown) => {
    expect(plusToSpaces(stored)).toBe(shown);
  });
});

describe("searchUrlFor", () => {
  it.each([
    ["YouTube", "lo+fi", "https://www.youtube.com/results?search_query=lo+fi"],
    ["reddit", "lo+fi", "https://www.reddit.com/search/?q=lo+fi"],
    ["WIKIPEDIA", "lo+fi", "https://en.wikipedia.org/wiki/lo+fi"],
    ["Gmail", "invoice", "https://mail.google.com/mail/u/0/#search/invoice"],
    ["github", "a&b#c?d=%20", "https://github.com/search?q=a&b#c?d=%20"],
    // Unknown names go into a web search, joined to the query with nothing between.
    ["my+notes", "todo", `${GOOGLE_SEARCH}my+notestodo`],
    ["xyz", "", `${GOOGLE_SEARCH}xyz`],
  ])("%s with %j opens %s", (site, query, address) => {
    expect(searchUrlFor(site, query)).toBe(address);
  });
});

describe("homeUrlFor", () => {
  it.each([
    ["Github", "https://github.com"],
    ["GITHUB", "https://github.com"],
    ["google", "https://www.google.com"],
    ["my+notes", `${GOOGLE_SEARCH}my+notes`],
    ["githu", `${GOOGLE_SEARCH}githu`],
  ])("%s opens %s", (site, address) => {
    expect(homeUrlFor(site)).toBe(address);
  });
});

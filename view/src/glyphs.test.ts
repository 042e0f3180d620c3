import { describe, expect, it } from "vitest";
import { websites } from "./catalogue";
import { MagnifierGlyph, SiteGlyph } from "./glyphs";

const VIEW_BOXES: Record<string, string> = {
  google: "0 0 488 512", facebook: "0 0 512 512", twitter: "0 0 512 512", linkedin: "0 0 448 512",
  youtube: "0 0 576 512", instagram: "0 0 448 512", pinterest: "0 0 496 512", twitch: "0 0 512 512",
  reddit: "0 0 512 512", amazon: "0 0 448 512", wikipedia: "0 0 640 512", spotify: "0 0 496 512",
  netflix: "0 0 24 24", gmail: "0 0 512 512", github: "0 0 496 512", monkeytype: "0 0 24 24",
  medium: "0 0 24 24", notion: "0 0 24 24", slack: "0 0 448 512", whatsapp: "0 0 448 512",
  discord: "0 0 640 512", zoom: "0 0 24 24", quora: "0 0 448 512",
};

function expectSingleColour(svg: SVGSVGElement, extent: string) {
  expect(svg.namespaceURI).toBe("http://www.w3.org/2000/svg");
  expect([svg.getAttribute("fill"), svg.getAttribute("stroke"), svg.getAttribute("stroke-width")]).toEqual([
    "currentColor",
    "currentColor",
    "0",
  ]);
  expect([svg.getAttribute("width"), svg.getAttribute("height")]).toEqual([extent, extent]);
  const paths = svg.querySelectorAll("path");
  expect(paths.length).toBeGreaterThan(0);
  for (const path of paths) expect(path.getAttribute("d")).toMatch(/^[Mm][\d\s.,eMmLlHhVvCcSsQqTtAaZz-]+$/);
}

describe("SiteGlyph", () => {
  it.each(websites.map((w) => w.name.toLowerCase()).filter((key) => key !== "chatgpt"))(
    "draws %s in its own view box",
    (key) => {
      const svg = SiteGlyph(key);
      expect(svg.dataset.glyph).toBe(key);
      expect(svg.getAttribute("viewBox")).toBe(VIEW_BOXES[key]);
      expectSingleColour(svg, "1em");
    },
  );

  it.each(["chatgpt", "ChatGpt", "Google", "myspace", "constructor", "__proto__", ""])(
    "falls back to the magnifier for %j",
    (key) => {
      const svg = SiteGlyph(key, 24);
      expect(svg.dataset.glyph).toBe("magnifier");
      expectSingleColour(svg, "24");
    },
  );

  it("gives each site a different drawing", () => {
    const paths = Object.keys(VIEW_BOXES).map((key) => SiteGlyph(key).innerHTML);
    expect(new Set(paths).size).toBe(23);
  });
});

describe("MagnifierGlyph", () => {
  it("is a 512 box, one em unless sized", () => {
    const svg = MagnifierGlyph();
    expect(svg.getAttribute("viewBox")).toBe("0 0 512 512");
    expectSingleColour(svg, "1em");
    expectSingleColour(MagnifierGlyph(16), "16");
  });

  it("draws a ring of radii 208 and 128 around (208, 208)", () => {
    const ring = MagnifierGlyph().querySelector("path")!.getAttribute("d")!;
    // Outer circle from the top through the bottom; inner circle likewise.
    expect(ring).toContain("M208 0a208 208 0 1 1 0 416");
    expect(ring).toContain("M208 80a128 128 0 1 0 0 256");
  });
});

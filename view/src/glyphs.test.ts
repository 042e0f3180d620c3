import { describe, expect, it } from "vitest";
import { websites } from "./catalogue";
import { MagnifierGlyph, SiteGlyph } from "./glyphs";

const VIEW_BOXES: Record<string, string> = {
  google: "0 0 488 512",
  facebook: "0 0 512 512",
  twitter: "0 0 512 512",
  linkedin: "0 0 448 512",
  youtube: "0 0 576 512",
  instagram: "0 0 448 512",
  pinterest: "0 0 496 512",
  twitch: "0 0 512 512",
  reddit: "0 0 512 512",
  amazon: "0 0 448 512",
  wikipedia: "0 0 640 512",
  spotify: "0 0 496 512",
  netflix: "0 0 24 24",
  gmail: "0 0 512 512",
  github: "0 0 496 512",
  monkeytype: "0 0 24 24",
  medium: "0 0 24 24",
  notion: "0 0 24 24",
  slack: "0 0 448 512",
  whatsapp: "0 0 448 512",
  discord: "0 0 640 512",
  zoom: "0 0 24 24",
  quora: "0 0 448 512",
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

/**
 * The points a path's segments end on (the pen's positions), for checking that a drawing
 * stays inside its view box. Control points may lie outside, so they are not included.
 */
function penPositions(d: string): Array<[number, number]> {
  const tokens = d.match(/[A-Za-z]|[-+]?(?:\d*\.\d+|\d+\.?)(?:[eE][-+]?\d+)?/g) ?? [];
  const points: Array<[number, number]> = [];
  let at = 0;
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  let command = "";
  const counts: Record<string, number> = { m: 2, l: 2, t: 2, h: 1, v: 1, c: 6, s: 4, q: 4, a: 7, z: 0 };
  // Arc flags may be written without separators ("a8 8 0 018 8"): read them one digit at a time.
  const flag = () => {
    const token = tokens[at]!;
    if (token.length > 1 && (token[0] === "0" || token[0] === "1")) {
      tokens[at] = token.slice(1);
      return Number(token[0]);
    }
    at += 1;
    return Number(token);
  };
  while (at < tokens.length) {
    if (/[A-Za-z]/.test(tokens[at]!)) command = tokens[at++]!;
    const lower = command.toLowerCase();
    const relative = command === lower;
    if (lower === "z") {
      [x, y] = [startX, startY];
      points.push([x, y]);
      continue;
    }
    const values: number[] = [];
    for (let i = 0; i < counts[lower]!; i += 1)
      values.push(lower === "a" && (i === 3 || i === 4) ? flag() : Number(tokens[at++]));
    if (lower === "h") x = (relative ? x : 0) + values[0]!;
    else if (lower === "v") y = (relative ? y : 0) + values[0]!;
    else {
      const [ex, ey] = values.slice(-2) as [number, number];
      [x, y] = relative ? [x + ex, y + ey] : [ex, ey];
    }
    if (lower === "m") {
      [startX, startY] = [x, y];
      command = relative ? "l" : "L"; // further pairs after a move are lines
    }
    points.push([x, y]);
  }
  return points;
}

describe("every glyph", () => {
  const glyphs: Array<[string, SVGSVGElement]> = [
    ...Object.keys(VIEW_BOXES).map((key): [string, SVGSVGElement] => [key, SiteGlyph(key)]),
    ["magnifier", MagnifierGlyph()],
  ];

  it.each(glyphs)("%s draws inside its view box", (_key, svg) => {
    const [, , width, height] = svg.getAttribute("viewBox")!.split(" ").map(Number) as [number, number, number, number];
    // A hair of slack for rounding in the published data.
    const slack = Math.max(width, height) * 0.01;
    const outside = [...svg.querySelectorAll("path")]
      .flatMap((path) => penPositions(path.getAttribute("d")!))
      .filter(([x, y]) => x < -slack || y < -slack || x > width + slack || y > height + slack);
    expect(outside).toEqual([]);
  });

  it("is measured by a tracer that sees a drawing leave its box", () => {
    expect(penPositions("M10 10h5v-20z")).toEqual([
      [10, 10],
      [15, 10],
      [15, -10],
      [10, 10],
    ]);
    expect(penPositions("M0 0a8 8 0 018 8")).toEqual([
      [0, 0],
      [8, 8],
    ]);
    expect(penPositions("M0 0 5 5l1 1")).toEqual([
      [0, 0],
      [5, 5],
      [6, 6],
    ]);
  });
});

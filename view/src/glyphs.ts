import { SITE_GLYPHS } from "./glyph-data";

export const SVG_NS = "http://www.w3.org/2000/svg";

function glyph(kind: string, width: number, height: number, paths: readonly string[], size?: number): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, "svg");
  // Fill and outline both follow the text colour, so a glyph takes whatever
  // colour its container has; a zero-width outline keeps shapes crisp.
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  svg.setAttribute("fill", "currentColor");
  svg.setAttribute("stroke", "currentColor");
  svg.setAttribute("stroke-width", "0");
  // Without a size the glyph follows the surrounding font size.
  const extent = size === undefined ? "1em" : String(size);
  svg.setAttribute("width", extent);
  svg.setAttribute("height", extent);
  svg.setAttribute("aria-hidden", "true");
  svg.dataset.glyph = kind;
  for (const d of paths) {
    const path = document.createElementNS(SVG_NS, "path");
    path.setAttribute("d", d);
    svg.append(path);
  }
  return svg;
}

// A ring centred at (208, 208), radii 208 and 128 (inner circle drawn the
// other way round so it cuts a hole), and a round-ended handle towards the
// lower right corner.
const MAGNIFIER_RING =
  "M208 0a208 208 0 1 1 0 416a208 208 0 1 1 0-416zM208 80a128 128 0 1 0 0 256a128 128 0 1 0 0-256z";
const MAGNIFIER_HANDLE = "M362.6 317.4L502.6 457.4A32 32 0 0 1 457.4 502.6L317.4 362.6z";

/** A filled magnifying glass; also what any name without a glyph of its own gets. */
export function MagnifierGlyph(size?: number): SVGSVGElement {
  return glyph("magnifier", 512, 512, [MAGNIFIER_RING, MAGNIFIER_HANDLE], size);
}

export function hasSiteGlyph(name: string): boolean {
  return Object.hasOwn(SITE_GLYPHS, name);
}

/** The single-colour mark of the site whose lower-case name is `name`. */
export function SiteGlyph(name: string, size?: number): SVGSVGElement {
  if (!hasSiteGlyph(name)) return MagnifierGlyph(size);
  const [width, height, path] = SITE_GLYPHS[name]!;
  return glyph(name, width, height, [path], size);
}

import { SVG_NS } from "./glyphs";

function svg(attributes: Record<string, string>, ...children: SVGElement[]): SVGSVGElement {
  const root = document.createElementNS(SVG_NS, "svg");
  root.setAttribute("viewBox", "0 0 24 24");
  for (const [name, value] of Object.entries(attributes)) root.setAttribute(name, value);
  // Decoration only: the bar describes itself through labels and its status text.
  root.setAttribute("aria-hidden", "true");
  root.append(...children);
  return root;
}

function shape(kind: "path" | "circle", attributes: Record<string, string>): SVGElement {
  const element = document.createElementNS(SVG_NS, kind);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  return element;
}

/** The outlined magnifier shown while no site matches: a ring and a short handle, white. */
export function SearchOutlineGlyph(): SVGSVGElement {
  return svg(
    {
      width: "24",
      height: "24",
      fill: "none",
      stroke: "white",
      "stroke-width": "2",
      "stroke-linecap": "round",
      "stroke-linejoin": "round",
      "data-glyph": "search-outline",
    },
    shape("circle", { cx: "11", cy: "11", r: "8" }),
    shape("path", { d: "m21 21-4.3-4.3" }),
  );
}

// An arrow from the left edge with its tip at (19, 12), barbs reaching back to
// (11.6, 7.4) and (11.6, 16.6), and an upright bar just past the tip.
const TAB_ARROW = "M1 11h14.2l-3.6-3.6L13 6l6 6-6 6-1.4-1.4 3.6-3.6H1z";
const TAB_BAR = "M20 6h2v12h-2z";

/** The Tab key: in the current text colour, one em square so it follows the text beside it. */
export function TabKeyGlyph(): SVGSVGElement {
  return svg(
    {
      width: "1em",
      height: "1em",
      fill: "currentColor",
      stroke: "currentColor",
      "stroke-width": "0",
      "data-glyph": "tab-key",
    },
    shape("path", { d: TAB_ARROW }),
    shape("path", { d: TAB_BAR }),
  );
}

import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { LauncherBar } from "./launcher-bar";
import { createFakeShell, settle } from "./fake-shell";
import { createLauncherStore } from "./store";
import stylesheet from "./styles.css?raw";
import { MONOSPACE, applyStylesheet, lookOf } from "./test-looks";

let removeStylesheet = () => {};
beforeAll(() => void (removeStylesheet = applyStylesheet()));
afterAll(() => removeStylesheet());

/** The stylesheet's rules as the document parsed them. */
function styleRules(): CSSStyleRule[] {
  return Array.from(document.styleSheets).flatMap(
    (sheet) => Array.from(sheet.cssRules).filter((rule) => rule instanceof CSSStyleRule) as CSSStyleRule[],
  );
}

/**
 * The bar in the page's root, passed through its three looks (nothing matched, a site matched,
 * the site locked), with `visit` called in each; every class it wore on the way.
 */
async function barThroughItsLooks(visit: (elements: Element[]) => void = () => {}) {
  const root = document.createElement("div");
  root.id = "root";
  document.body.replaceChildren(root);
  const view = LauncherBar(createLauncherStore(), {
    shell: createFakeShell(),
    logoLoader: { load: async () => null },
  });
  root.append(view.element);
  const worn = new Set<string>();
  const look = () => {
    const elements = [view.element, ...view.element.querySelectorAll("*")];
    elements.forEach((e) => e.classList.forEach((c) => worn.add(c)));
    visit(elements);
  };
  look();
  view.routines.onSiteTextChange("you");
  await settle();
  look();
  view.routines.lockSite();
  await settle();
  look();
  return { view, root, worn };
}

describe("the stylesheet", () => {
  let destroy = () => {};
  afterEach(() => destroy());

  it("defines every class the bar wears, and no class the bar never wears", async () => {
    const { view, worn } = await barThroughItsLooks();
    destroy = view.destroy;
    // A class rule is one that matches an element wearing that class alone.
    const wearing = (name: string) => Object.assign(document.createElement("div"), { className: name });
    const classRules = styleRules().filter((rule) => rule.selectorText.startsWith("."));
    const undefinedClasses = [...worn].filter((name) => !classRules.some((r) => wearing(name).matches(r.selectorText)));
    const unworn = classRules
      .filter((rule) => ![...worn].some((name) => wearing(name).matches(rule.selectorText)))
      .map((rule) => rule.selectorText);
    expect({ undefinedClasses, unworn }).toEqual({ undefinedClasses: [], unworn: [] });
    expect(worn.size).toBeGreaterThan(20);
  });

  it("has no transitions, animations, web fonts, media queries, variables or imports", () => {
    expect(stylesheet).not.toMatch(
      /transition|animation|@keyframes|@font-face|@media|@import|var\(|--[\w-]+\s*:|url\(/,
    );
  });

  it("leaves the page around the bar without a background or margins", async () => {
    const { view, root } = await barThroughItsLooks();
    destroy = view.destroy;
    for (const element of [document.documentElement, document.body, root]) {
      expect(lookOf(element, { "background-color": "rgba(0, 0, 0, 0)" }), element.tagName).toEqual({
        "background-color": "rgba(0, 0, 0, 0)",
      });
    }
    expect(lookOf(document.body, { margin: "0px" })).toEqual({ margin: "0px" });
  });

  it("sets the whole bar in monospace, every box sized with its border", async () => {
    const want = { "font-family": MONOSPACE, "box-sizing": "border-box" };
    const looked = new Set<string>();
    const odd: string[] = [];
    const { view } = await barThroughItsLooks((elements) => {
      for (const element of elements) {
        looked.add(element.tagName.toLowerCase());
        if (JSON.stringify(lookOf(element, want)) !== JSON.stringify(want)) odd.push(element.outerHTML.slice(0, 80));
      }
    });
    destroy = view.destroy;
    expect([...looked]).toEqual(expect.arrayContaining(["div", "input", "span", "h1", "svg"]));
    expect(odd).toEqual([]);
  });

  it("draws glyphs as blocks centred on the line", async () => {
    const { view } = await barThroughItsLooks();
    destroy = view.destroy;
    const glyphs = [...view.element.querySelectorAll("svg")];
    expect(glyphs.length).toBeGreaterThan(0);
    for (const glyph of glyphs) {
      expect(lookOf(glyph, { display: "block", "vertical-align": "middle" })).toEqual({
        display: "block",
        "vertical-align": "middle",
      });
    }
  });

  it("keeps a page's type settings: 1.5 line height, tabs of 4, no text inflation", () => {
    const want = { "line-height": "1.5", "tab-size": "4", "-webkit-text-size-adjust": "100%" };
    expect(lookOf(document.documentElement, want)).toEqual(want);
  });

  it("greys placeholders out fully opaque, and sizes ::before and ::after boxes as the elements", () => {
    // The test document computes no pseudo-elements: these are read from the rules that reach them.
    const reaching = (selector: string) =>
      styleRules().filter((rule) => rule.selectorText.split(",").some((s) => s.trim() === selector));
    const placeholder = reaching("input::placeholder").map((rule) =>
      ["color", "opacity"].map((p) => rule.style.getPropertyValue(p)),
    );
    expect(placeholder).toEqual([["#9ca3af", "1"]]);
    for (const pseudo of ["::before", "::after"]) {
      const boxes = reaching(pseudo).map((rule) =>
        ["box-sizing", "border-width", "border-style", "border-color"].map((p) => rule.style.getPropertyValue(p)),
      );
      expect(boxes, pseudo).toEqual([["border-box", "0", "solid", "#e5e7eb"]]);
    }
  });
});

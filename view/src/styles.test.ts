import { afterEach, describe, expect, it } from "vitest";
import { LauncherBar } from "./launcher-bar";
import { createFakeShell, settle } from "./fake-shell";
import { createLauncherStore } from "./store";
import stylesheet from "./styles.css?raw";

interface Rule {
  selectors: string[];
  declarations: Record<string, string>;
}

/** Flat rules only; an at-rule or a nested block fails the parse on purpose. */
function parse(css: string): Rule[] {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, "").trim();
  const rules: Rule[] = [];
  const pattern = /([^{}]+)\{([^{}]*)\}/g;
  let consumed = 0;
  for (const match of text.matchAll(pattern)) {
    expect(text.slice(consumed, match.index).trim(), "text outside a rule").toBe("");
    consumed = match.index + match[0].length;
    const declarations: Record<string, string> = {};
    for (const declaration of match[2]!
      .split(";")
      .map((d) => d.trim())
      .filter(Boolean)) {
      const colon = declaration.indexOf(":");
      const property = declaration.slice(0, colon).trim();
      expect(declarations, `${property} twice`).not.toHaveProperty(property);
      declarations[property] = declaration
        .slice(colon + 1)
        .trim()
        .replace(/\s+/g, " ");
    }
    rules.push({ selectors: match[1]!.split(",").map((s) => s.trim()), declarations });
  }
  expect(text.slice(consumed).trim(), "text after the last rule").toBe("");
  return rules;
}

const rules = parse(stylesheet);
const MONO = "ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, Liberation Mono, Courier New, monospace";

const CLASSES: Record<string, Record<string, string>> = {
  "w-screen": { width: "100vw" },
  "h-screen": { height: "100vh" },
  "w-full": { width: "100%" },
  "h-full": { height: "100%" },
  "w-fit": { width: "fit-content" },
  "h-fit": { height: "fit-content" },
  "h-20": { height: "5rem" },
  flex: { display: "flex" },
  "flex-1": { flex: "1 1 0%" },
  "items-center": { "align-items": "center" },
  "justify-center": { "justify-content": "center" },
  "gap-5": { gap: "1.25rem" },
  "px-96": { "padding-left": "24rem", "padding-right": "24rem" },
  "px-4": { "padding-left": "1rem", "padding-right": "1rem" },
  "p-2": { padding: "0.5rem" },
  "pl-2": { "padding-left": "0.5rem" },
  "ml-4": { "margin-left": "1rem" },
  "ml-6": { "margin-left": "1.5rem" },
  "mr-2": { "margin-right": "0.5rem" },
  "rounded-xl": { "border-radius": "0.75rem" },
  border: { "border-width": "1px" },
  "border-white/5": { "border-color": "#ffffff0d" },
  "bg-[#0B1215]/95": { "background-color": "#0b1215f2" },
  "bg-transparent": { "background-color": "transparent" },
  "text-white": { color: "#fff" },
  "text-white/70": { color: "#ffffffb3" },
  "text-xl": { "font-size": "1.25rem", "line-height": "1.75rem" },
  "font-medium": { "font-weight": "500" },
  "font-mono": { "font-family": MONO },
  "outline-none": { outline: "2px solid transparent", "outline-offset": "2px" },
};

/** `.bg-\[\#0B1215\]\/95` → `bg-[#0B1215]/95`; null for anything but a lone class. */
function className(selector: string): string | null {
  const match = /^\.((?:[\w-]|\\.)+)$/.exec(selector);
  return match ? match[1]!.replace(/\\(.)/g, "$1") : null;
}

const classRules = rules
  .flatMap((rule) => rule.selectors.map((selector) => [className(selector), rule.declarations] as const))
  .filter(([name]) => name !== null);

function ruleFor(selector: string): Record<string, string> {
  const rule = rules.find((r) => r.selectors.includes(selector));
  expect(rule, selector).toBeDefined();
  return rule!.declarations;
}

describe("the stylesheet", () => {
  it("defines exactly the utility classes, each with exactly its declarations", () => {
    expect(Object.fromEntries(classRules)).toEqual(CLASSES);
    expect(classRules).toHaveLength(Object.keys(CLASSES).length);
  });

  it("ends with the monospace rule for every element", () => {
    const last = rules.at(-1)!;
    expect(last).toEqual({ selectors: ["*"], declarations: { "font-family": MONO } });
  });

  it("has no transitions, animations, web fonts, media queries, variables or imports", () => {
    expect(stylesheet).not.toMatch(
      /transition|animation|@keyframes|@font-face|@media|@import|var\(|--[\w-]+\s*:|url\(/,
    );
  });

  it("leaves the page around the bar without a background", () => {
    for (const rule of rules.filter((r) => r.selectors.some((s) => ["html", "body", "#root"].includes(s)))) {
      expect(Object.keys(rule.declarations).filter((p) => p.startsWith("background"))).toEqual([]);
    }
  });

  it.each<[string, Record<string, string>]>([
    [
      "::after",
      { "box-sizing": "border-box", "border-width": "0", "border-style": "solid", "border-color": "#e5e7eb" },
    ],
    ["html", { "line-height": "1.5", "text-size-adjust": "100%", "tab-size": "4" }],
    ["body", { margin: "0", "line-height": "inherit" }],
    ["h1", { "font-size": "inherit", "font-weight": "inherit", margin: "0" }],
    [
      "input",
      { "font-family": "inherit", "font-size": "100%", "line-height": "inherit", color: "inherit", padding: "0" },
    ],
    ["input::placeholder", { color: "#9ca3af", opacity: "1" }],
    ["svg", { display: "block", "vertical-align": "middle" }],
  ])("resets %s", (selector, expected) => {
    expect(ruleFor(selector)).toMatchObject(expected);
  });
});

describe("the bar's classes", () => {
  let destroy = () => {};
  afterEach(() => destroy());

  it("are all defined by the stylesheet, in both modes", async () => {
    const store = createLauncherStore();
    const view = LauncherBar(store, { shell: createFakeShell(), logoLoader: { load: async () => null } });
    destroy = view.destroy;
    const used = new Set<string>();
    const collect = () => view.element.querySelectorAll("*").forEach((e) => e.classList.forEach((c) => used.add(c)));
    view.element.classList.forEach((c) => used.add(c));
    collect(); // nothing matched
    view.routines.onSiteTextChange("you");
    await settle();
    collect(); // matched hint
    view.routines.lockSite();
    await settle();
    collect(); // locked
    expect(used.size).toBeGreaterThan(20);
    expect([...used].filter((c) => !(c in CLASSES))).toEqual([]);
  });
});

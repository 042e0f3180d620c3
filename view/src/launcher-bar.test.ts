import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { findByName } from "./catalogue";
import { createFakeShell, settle, type FakeShell } from "./fake-shell";
import { LauncherBar, type LauncherBarView } from "./launcher-bar";
import type { LogoLoader } from "./logos";
import { createLauncherStore, type LauncherFields, type LauncherStore } from "./store";
import { MONOSPACE, applyStylesheet, lookOf } from "./test-looks";

const NEUTRAL = "#8D9093";
const YOUTUBE = findByName("youtube")!;
const GOOGLE = findByName("google")!;
const GITHUB = findByName("github")!;

// No network in tests: every logo stays an empty box.
const noLogos: LogoLoader = { load: async () => null };

/** How the browser writes a colour back, so colours compare whatever their spelling. */
function css(color: string): string {
  const probe = document.createElement("i");
  probe.style.color = color;
  return probe.style.color;
}

/** The colour inside a "0 0 5px C, 0 0 15px C" glow, checking that both shadows agree. */
function glowColor(element: HTMLElement): string {
  const match = /^0 0 5px (\S+), 0 0 15px (\S+)$/.exec(element.style.boxShadow);
  expect(match, element.style.boxShadow).not.toBeNull();
  expect(match![1]).toBe(match![2]);
  return match![1]!;
}

interface Harness {
  store: LauncherStore;
  shell: FakeShell;
  view: LauncherBarView;
  bar: HTMLElement;
  field(): HTMLInputElement;
  /** Replaces the text of the field on screen, as a keystroke or paste would. */
  type(text: string): void;
  /** A key press on the field on screen; answers and redraws are left to the test. */
  keyDown(key: string): KeyboardEvent;
  /** A key press, then everything it set off. */
  press(key: string): Promise<KeyboardEvent>;
  fields(): Partial<LauncherFields>;
}

let mounted: LauncherBarView[] = [];

function mount(initial?: (store: LauncherStore) => void): Harness {
  const store = createLauncherStore();
  initial?.(store);
  const shell = createFakeShell();
  const view = LauncherBar(store, { shell, logoLoader: noLogos });
  document.body.replaceChildren(view.element);
  view.focusField();
  mounted.push(view);
  const bar = view.element.firstElementChild as HTMLElement;
  const field = () => bar.querySelector("input")!;
  const h: Harness = {
    store,
    shell,
    view,
    bar,
    field,
    type(text) {
      const input = field();
      input.value = text;
      input.dispatchEvent(new Event("input", { bubbles: true }));
    },
    keyDown(key) {
      const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
      field().dispatchEvent(event);
      return event;
    },
    async press(key) {
      const event = h.keyDown(key);
      await settle();
      return event;
    },
    fields() {
      const { colorTheme, websiteName, searchQuery, tabpressed, matchedWebsite } = store.getState();
      return { colorTheme, websiteName, searchQuery, tabpressed, matchedWebsite };
    },
  };
  return h;
}

/** Types a text one character at a time, as a user would. */
function typeOut(h: Harness, text: string) {
  for (let i = 1; i <= text.length; i++) h.type(text.slice(0, i));
}

const EMPTY = { colorTheme: NEUTRAL, websiteName: "", searchQuery: "", tabpressed: false, matchedWebsite: null };

beforeEach(() => {
  vi.spyOn(window, "alert").mockImplementation(() => {});
});

afterEach(() => {
  for (const view of mounted) view.destroy();
  mounted = [];
  vi.restoreAllMocks();
});

describe("a fresh bar", () => {
  it("shows the outline magnifier, an empty focused site field, the neutral hint and a neutral glow", () => {
    const h = mount();
    const [leading, row] = Array.from(h.bar.children) as HTMLElement[];
    expect(leading!.querySelector("svg")!.dataset.glyph).toBe("search-outline");
    const field = h.field();
    expect([field.value, field.placeholder, field.getAttribute("aria-label")]).toEqual([
      "",
      "Enter Website",
      "Website",
    ]);
    expect(document.activeElement).toBe(field);
    const hint = row!.querySelector('[role="status"]')!;
    expect(hint.getAttribute("aria-live")).toBe("polite");
    expect(hint.textContent).toContain("Tab to Search");
    expect(hint.querySelector(".text-white\\/70 svg")!.getAttribute("data-glyph")).toBe("tab-key");
    expect(glowColor(h.bar)).toBe(NEUTRAL);
  });

  it("looks the colour up for a name already in the store when first shown", () => {
    const h = mount((store) => store.setWebsiteName("YouTube"));
    expect(h.store.getState().colorTheme).toBe(YOUTUBE.colorTheme);
    expect(glowColor(h.bar)).toBe(YOUTUBE.colorTheme);
  });
});

describe("the site field", () => {
  it("matches by prefix from the third character; the glow waits for the whole name", async () => {
    const h = mount();
    const seen: Array<[string, string | null, string | undefined, string]> = [];
    for (const text of ["y", "yo", "you", "yout", "youtub", "youtube"]) {
      h.type(text);
      await settle();
      const hint = h.bar.querySelector('[role="status"]')!;
      const label = hint.querySelector(".mr-2") as HTMLElement;
      seen.push([
        text,
        h.store.getState().matchedWebsite?.name ?? null,
        label.style.color || undefined,
        glowColor(h.bar),
      ]);
    }
    const red = css(YOUTUBE.colorTheme);
    expect(seen).toEqual([
      ["y", null, undefined, NEUTRAL],
      ["yo", null, undefined, NEUTRAL],
      ["you", "YouTube", red, NEUTRAL],
      ["yout", "YouTube", red, NEUTRAL],
      ["youtub", "YouTube", red, NEUTRAL],
      ["youtube", "YouTube", red, YOUTUBE.colorTheme],
    ]);
    const leading = h.bar.firstElementChild as HTMLElement;
    expect(leading.style.color).toBe(red);
    expect((leading.firstElementChild as HTMLElement).dataset.logo).toBe("youtube");
    const hint = h.bar.querySelector('[role="status"]')!;
    expect(hint.textContent).toContain("Search YouTube, press Tab");
    expect((hint.querySelector('svg[data-glyph="tab-key"]') as SVGElement).style.color).toBe(red);
  });

  it.each([
    ["twi", "Twitter"],
    ["twit", "Twitter"],
    ["twitc", "Twitch"],
    ["chatg", "ChatGpt"],
    ["xyz", null],
  ])("%s matches %s", (text, name) => {
    const h = mount();
    h.type(text);
    expect(h.store.getState().matchedWebsite?.name ?? null).toBe(name);
  });

  it("makes the nodes of each site's look once, however often the match comes and goes", async () => {
    const load = vi.fn(async (_id: string) => null);
    const store = createLauncherStore();
    const view = LauncherBar(store, { shell: createFakeShell(), logoLoader: { load } });
    mounted.push(view);
    document.body.replaceChildren(view.element);
    const field = view.element.querySelector("input")!;
    const round = async () => {
      for (const text of ["y", "yo", "you", "yout", "you", "yo", "y", "", "git", ""]) {
        field.value = text;
        field.dispatchEvent(new Event("input", { bubbles: true }));
        await settle();
      }
    };
    const show = async (text: string) => {
      field.value = text;
      field.dispatchEvent(new Event("input", { bubbles: true }));
      await settle();
      return view.element.querySelector(".ml-4") as HTMLElement;
    };
    await round();
    const logo = (await show("you")).firstElementChild;
    const made = [vi.spyOn(document, "createElement"), vi.spyOn(document, "createElementNS")];
    await round();
    await round();
    expect(made.map((spy) => spy.mock.calls.length)).toEqual([0, 0]);
    // Shown again: the same logo, drawn in the site's colours, with the site's hint.
    const leading = await show("you");
    expect(leading.firstElementChild).toBe(logo);
    expect((logo as HTMLElement).dataset.logo).toBe("youtube");
    expect(leading.style.color).toBe(css(YOUTUBE.colorTheme));
    expect(view.element.querySelector('[role="status"]')!.textContent).toContain("Search YouTube, press Tab");
    expect((await show("")).style.color).toBe("");
    // A logo that did not come is asked for again when its site is shown again.
    expect(load.mock.calls.filter(([id]) => id === "logos:youtube-icon").length).toBeGreaterThan(1);
  });

  it("keeps the match when the text shrinks to two characters, drops it when emptied", () => {
    const h = mount();
    h.type("yout");
    h.type("yo");
    expect(h.store.getState().matchedWebsite).toBe(YOUTUBE);
    h.type("");
    expect(h.store.getState().matchedWebsite).toBeNull();
  });

  it("Backspace clears the match although the rest still begins the name; the next letter brings it back", async () => {
    const h = mount();
    h.type("yout");
    h.keyDown("Backspace");
    h.type("you"); // the deletion lands before the window state is answered
    await settle();
    expect(h.fields()).toMatchObject({ websiteName: "you", matchedWebsite: null });
    expect(h.bar.querySelector('[role="status"]')!.textContent).toContain("Tab to Search");
    expect(h.bar.firstElementChild!.querySelector("svg")!.dataset.glyph).toBe("search-outline");
    h.type("yout");
    expect(h.store.getState().matchedWebsite).toBe(YOUTUBE);
  });

  it("stores spaces as '+' and shows a typed '+' as a space", async () => {
    const h = mount();
    h.type("my notes+x");
    await settle();
    expect(h.store.getState().websiteName).toBe("my+notes+x");
    expect(h.field().value).toBe("my notes x");
  });

  it("a change that leaves the name as it was does not look the colour up again", () => {
    const h = mount();
    h.type("Github");
    const actions: string[] = [];
    h.store.watch((_, action) => actions.push(action));
    h.type("Github");
    expect(actions).toEqual(["setWebsiteName", "setMatchedWebsite"]);
    h.type("github");
    expect(actions.slice(2)).toEqual(["setWebsiteName", "setColorTheme", "setMatchedWebsite"]);
  });

  it("keeps the same field element while typing, matching and clearing", async () => {
    const h = mount();
    const field = h.field();
    for (const step of ["y", "you", "youtube", "yo", "", "git"]) {
      h.type(step);
      await settle();
    }
    await h.press("Backspace");
    expect(h.field()).toBe(field);
    expect(document.activeElement).toBe(field);
  });
});

describe("locking a site with Tab", () => {
  it.each([
    // typed, locked name, search text, chip glyph
    ["yout", "YouTube", "", "youtube"],
    ["tube", "YouTube", "", "youtube"],
    ["chatgpt", "ChatGpt", "", "magnifier"],
    ["xyz", "google", "xyz", "google"],
    ["google search", "google", "google+search", "google"],
    ["ab", "google", "ab", "google"],
    ["", "google", "", "google"],
  ])("%j locks %s with search text %j", async (typed, name, query, glyph) => {
    const h = mount();
    h.type(typed);
    const tab = await h.press("Tab");
    expect(tab.defaultPrevented).toBe(true);
    const site = findByName(name)!;
    expect(h.fields()).toMatchObject({
      tabpressed: true,
      websiteName: name,
      searchQuery: query,
      colorTheme: site.colorTheme,
    });

    const [chip] = Array.from(h.bar.children) as HTMLElement[];
    expect(chip!.style.backgroundColor).toBe(css(site.colorTheme));
    expect(glowColor(chip!)).toBe(site.colorTheme);
    expect(glowColor(h.bar)).toBe(site.colorTheme);
    expect(chip!.getAttribute("aria-label")).toBe(`Locked site ${name}`);
    expect(chip!.querySelector(".pl-2 svg")!.getAttribute("data-glyph")).toBe(glyph);
    expect(chip!.querySelector("h1")!.textContent).toBe(name);
    const field = h.field();
    expect([field.value, field.placeholder]).toEqual(["", `Search ${name}`]);
    expect(document.activeElement).toBe(field);
  });

  it("draws the lock in one redraw, never an intermediate colour", async () => {
    for (const [typed, color] of [
      ["yout", YOUTUBE.colorTheme],
      ["xyz", GOOGLE.colorTheme],
    ] as const) {
      const h = mount();
      h.type(typed);
      await settle();
      const drawn: Array<[string, string | null]> = [];
      // Subscribed after the bar, so each entry is what one redraw left on screen.
      h.store.subscribe(() => {
        const chip = h.bar.querySelector<HTMLElement>('[role="status"][aria-label]');
        drawn.push([glowColor(h.bar), chip ? glowColor(chip) : null]);
      });
      await h.press("Tab");
      expect(drawn).toEqual([[color, color]]);
    }
  });

  it("after a fallback, Enter searches Google for the text typed before Tab unless a new one is typed", async () => {
    const h = mount();
    h.type("xyz");
    await h.press("Tab");
    await h.press("Enter");
    h.type("ab");
    await h.press("Tab");
    h.type("cd");
    await h.press("Enter");
    expect(h.shell.log.filter((line) => line.startsWith("open_url"))).toEqual([
      `open_url ${GOOGLE.SearchURL}xyz`,
      `open_url ${GOOGLE.SearchURL}cd`,
    ]);
  });

  it("keeps the query field while typing; '+' stays '+' in the search text", async () => {
    const h = mount();
    h.type("yout");
    await h.press("Tab");
    const field = h.field();
    typeOut(h, "c++ & #1");
    await settle();
    await h.press("ArrowLeft");
    expect(h.field()).toBe(field);
    expect(field.value).toBe("c++ & #1");
    expect(h.store.getState().searchQuery).toBe("c+++&+#1");
    await h.press("Enter");
    expect(h.shell.log).toContain(`open_url ${YOUTUBE.SearchURL}c+++&+#1`);
  });
});

describe("keys", () => {
  interface Row {
    name: string;
    setup: (h: Harness) => Promise<void>;
    key: string;
    /** Happens after the key went down but before the window state is answered. */
    meanwhile?: (h: Harness) => void;
    minimized?: boolean;
    prevented: boolean;
    requests: string[];
    after: Partial<LauncherFields>;
    focus: "site" | "query";
  }

  const lockYouTube = async (h: Harness) => {
    h.type("yout");
    await h.press("Tab");
  };

  const rows: Row[] = [
    {
      name: "Tab in site entry locks what the field holds by the time it runs",
      setup: async (h) => h.type("yo"),
      key: "Tab",
      meanwhile: (h) => h.type("yout"),
      prevented: true,
      requests: ["is_minimized"],
      after: { tabpressed: true, websiteName: "YouTube", searchQuery: "", colorTheme: YOUTUBE.colorTheme },
      focus: "query",
    },
    {
      name: "Escape in site entry minimises, then clears",
      setup: async (h) => h.type("git"),
      key: "Escape",
      prevented: false,
      requests: ["is_minimized", "minimize"],
      after: EMPTY,
      focus: "site",
    },
    {
      name: "Escape in site-locked mode clears and leaves the window alone",
      setup: lockYouTube,
      key: "Escape",
      meanwhile: (h) => h.type("lo fi"),
      prevented: false,
      requests: ["is_minimized"],
      after: EMPTY,
      focus: "site",
    },
    {
      name: "Enter with no search text opens the home page of the name as typed at the key",
      setup: async (h) => h.type("GITHUB"),
      key: "Enter",
      meanwhile: (h) => h.type("GITHUBX"),
      prevented: false,
      requests: ["is_minimized", `open_url ${GITHUB.url}`, "minimize"],
      after: EMPTY,
      focus: "site",
    },
    {
      name: "Enter on a window that is already minimised does not minimise it",
      setup: async (h) => h.type("my notes"),
      key: "Enter",
      minimized: true,
      prevented: false,
      requests: ["is_minimized", `open_url ${GOOGLE.SearchURL}my+notes`],
      after: EMPTY,
      focus: "site",
    },
    {
      name: "Enter with a search text searches for the text as it was at the key",
      setup: async (h) => {
        await lockYouTube(h);
        h.type("lo fi");
      },
      key: "Enter",
      meanwhile: (h) => h.type("lo fi later"),
      prevented: false,
      requests: ["is_minimized", `open_url ${YOUTUBE.SearchURL}lo+fi`, "minimize"],
      after: EMPTY,
      focus: "site",
    },
    {
      name: "Backspace clears the match",
      setup: async (h) => h.type("github"),
      key: "Backspace",
      meanwhile: (h) => h.type("githu"),
      prevented: false,
      requests: ["is_minimized"],
      after: { websiteName: "githu", matchedWebsite: null, colorTheme: NEUTRAL, tabpressed: false },
      focus: "site",
    },
    {
      name: "Tab in site-locked mode does nothing",
      setup: lockYouTube,
      key: "Tab",
      prevented: false,
      requests: ["is_minimized"],
      after: { tabpressed: true, websiteName: "YouTube", colorTheme: YOUTUBE.colorTheme },
      focus: "query",
    },
    {
      name: "any other key does nothing",
      setup: async (h) => h.type("yout"),
      key: "a",
      prevented: false,
      requests: ["is_minimized"],
      after: { websiteName: "yout", matchedWebsite: YOUTUBE, tabpressed: false },
      focus: "site",
    },
  ];

  it.each(rows)("$name (window state answered late)", async (row) => {
    const h = mount();
    await row.setup(h);
    await settle();
    h.shell.log.length = 0;
    const answer = h.shell.holdNext<boolean>("is_minimized");
    const event = h.keyDown(row.key);
    row.meanwhile?.(h);
    await settle();
    expect(h.shell.log).toEqual(["is_minimized"]); // nothing acts before the answer
    answer.resolve(row.minimized ?? false);
    await settle();
    expect(event.defaultPrevented).toBe(row.prevented);
    expect(h.shell.log).toEqual(row.requests);
    expect(h.fields()).toMatchObject(row.after);
    const field = h.field();
    expect(field.placeholder.startsWith("Search ")).toBe(row.focus === "query");
    expect(document.activeElement).toBe(field);
  });

  it("an Enter whose answer comes after a later Escape still acts on the locked site it was pressed on", async () => {
    const h = mount();
    h.type("yout");
    await h.press("Tab");
    h.type("lo fi");
    const enterAnswer = h.shell.holdNext<boolean>("is_minimized");
    h.keyDown("Enter");
    await h.press("Escape");
    expect(h.fields()).toMatchObject(EMPTY);
    enterAnswer.resolve(false);
    await settle();
    expect(h.shell.log.slice(-2)).toEqual([`open_url ${YOUTUBE.SearchURL}lo+fi`, "minimize"]);
  });

  it("Escape in site entry waits for the minimise before clearing", async () => {
    const h = mount();
    h.type("git");
    const minimized = h.shell.holdNext("minimize");
    h.keyDown("Escape");
    await settle();
    expect(h.fields()).toMatchObject({ websiteName: "git" });
    minimized.resolve(null);
    await settle();
    expect(h.fields()).toMatchObject(EMPTY);
  });

  it("a second Escape after leaving site-locked mode minimises", async () => {
    const h = mount();
    h.type("yout");
    await h.press("Tab");
    h.shell.log.length = 0;
    await h.press("Escape");
    await h.press("Escape");
    expect(h.shell.log).toEqual(["is_minimized", "is_minimized", "minimize"]);
  });

  describe("failures", () => {
    const key = (name: string) => new KeyboardEvent("keydown", { key: name, cancelable: true });

    it("a failed window-state question ends the key's handling", async () => {
      const h = mount();
      h.type("github");
      h.shell.failNext("is_minimized", "no window");
      await expect(h.view.routines.handleKey(key("Enter"))).rejects.toBe("no window");
      await settle();
      expect(h.shell.log).toEqual(["is_minimized"]);
      expect(h.fields()).toMatchObject({ websiteName: "github" });
    });

    it("a failed minimise on Escape leaves the bar as it was", async () => {
      const h = mount();
      h.type("github");
      h.shell.failNext("minimize");
      await expect(h.view.routines.handleKey(key("Escape"))).rejects.toBe("minimize refused");
      await settle();
      expect(h.fields()).toMatchObject({ websiteName: "github", colorTheme: GITHUB.colorTheme });
    });

    it("a refused address is logged; a failed minimise on Enter is ignored; the bar clears all the same", async () => {
      const errors = vi.spyOn(console, "error").mockImplementation(() => {});
      const h = mount();
      h.type("github");
      h.shell.failNext("open_url", "address refused");
      h.shell.failNext("minimize");
      await h.press("Enter");
      expect(errors.mock.calls).toEqual([["Error opening the URL:", "address refused"]]);
      expect(h.fields()).toMatchObject(EMPTY);
    });
  });
});

describe("Enter on a blank site name", () => {
  it("sets the neutral colour, opens Google, alerts and logs, then minimises and clears", async () => {
    const h = mount();
    const events = h.shell.log;
    vi.mocked(window.alert).mockImplementation((message) => void events.push(`alert ${message}`));
    vi.spyOn(console, "error").mockImplementation((message) => void events.push(`error ${message}`));
    h.store.watch((state, action) => {
      if (action === "setColorTheme") events.push(`colour ${state.colorTheme}`);
    });
    await h.press("Enter");
    expect(events).toEqual([
      "is_minimized",
      `colour ${NEUTRAL}`,
      `open_url ${GOOGLE.url}`,
      "alert Please enter a valid website name",
      "error Please enter a valid website name",
      "minimize",
      `colour ${NEUTRAL}`,
    ]);
    expect(h.fields()).toMatchObject(EMPTY);
  });

  it("in a search, uses Google's search prefix with the blank name", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const h = mount();
    h.view.routines.openSearchPage({ tabpressed: true, websiteName: "", searchQuery: "lo+fi" });
    expect(h.shell.log).toEqual([`open_url ${GOOGLE.SearchURL}`]);
    expect(window.alert).toHaveBeenCalledWith("Please enter a valid website name");
  });
});

describe("the bar as the stylesheet draws it", () => {
  let removeStylesheet = () => {};
  beforeAll(() => void (removeStylesheet = applyStylesheet()));
  afterAll(() => removeStylesheet());

  const WHITE = "rgb(255, 255, 255)";
  const CLEAR = "rgba(0, 0, 0, 0)";
  const FIELD = {
    width: "100%",
    height: "100%",
    padding: "0.5rem",
    "background-color": CLEAR,
    "border-top-width": "0px",
    margin: "0px",
    outline: "2px solid transparent",
    "outline-offset": "2px",
    color: WHITE,
    "font-size": "1.25rem",
    "line-height": "1.75rem",
    "font-family": MONOSPACE,
  };

  type Part = (h: Harness) => Element;
  const parts = (h: Harness) => Array.from(h.bar.children);
  const hintPart = (h: Harness, index: number) =>
    h.bar.querySelector('[role="status"]')!.querySelectorAll('[aria-hidden="true"]')[index]!;

  type State = "fresh" | "matched" | "locked";
  const reach = async (h: Harness, state: State) => {
    if (state === "fresh") return;
    h.type("you");
    await settle();
    if (state === "locked") await h.press("Tab");
  };

  // The bar as the user first sees it, with a site matched ("you"), and with it locked.
  it.each<[string, State, string, Part, Record<string, string>]>([
    [
      "the page",
      "fresh",
      "fills the screen without a background and centres the bar between wide margins",
      (h) => h.view.element,
      {
        width: "100vw",
        height: "100vh",
        "background-color": CLEAR,
        "padding-left": "24rem",
        "padding-right": "24rem",
        display: "flex",
        "align-items": "center",
        "justify-content": "center",
      },
    ],
    [
      "the bar",
      "fresh",
      "is a full-width, 5rem tall, rounded, nearly opaque dark row with spaced, centred parts",
      (h) => h.bar,
      {
        width: "100%",
        height: "5rem",
        "border-radius": "0.75rem",
        "background-color": "rgba(11, 18, 21, 0.95)",
        display: "flex",
        "align-items": "center",
        gap: "1.25rem",
        "padding-left": "1rem",
        "padding-right": "1rem",
      },
    ],
    ["the leading box", "fresh", "stands in from the bar's edge", (h) => parts(h)[0]!, { "margin-left": "1rem" }],
    [
      "the field's row",
      "fresh",
      "takes the rest of the bar, field and hint side by side",
      (h) => parts(h)[1]!,
      { width: "100%", height: "100%", display: "flex" },
    ],
    [
      "the site field",
      "fresh",
      "grows into the row, clear, borderless and outline-free, in large medium white type",
      (h) => h.field(),
      { ...FIELD, "flex-grow": "1", "flex-basis": "0%", "font-weight": "500" },
    ],
    [
      "the hint",
      "fresh",
      "is as wide as its text and centres it",
      (h) => h.bar.querySelector('[role="status"]')!,
      { width: "fit-content", height: "100%", display: "flex", "align-items": "center" },
    ],
    [
      "the hint's text",
      "fresh",
      "is dimmed white, spaced from the Tab key",
      (h) => hintPart(h, 0),
      { color: "rgba(255, 255, 255, 0.7)", "margin-right": "0.5rem" },
    ],
    ["the hint's Tab key", "fresh", "is dimmed white", (h) => hintPart(h, 1), { color: "rgba(255, 255, 255, 0.7)" }],
    [
      "a site's hint text",
      "matched",
      "is monospace, spaced from the Tab key",
      (h) => hintPart(h, 0),
      { "font-family": MONOSPACE, "margin-right": "0.5rem" },
    ],
    [
      "the locked site's chip",
      "locked",
      "hugs its content, a faint white 1px rounded outline, white text, set in from the edge",
      (h) => parts(h)[0]!,
      {
        width: "fit-content",
        height: "fit-content",
        "border-top-width": "1px",
        "border-top-style": "solid",
        "border-top-color": "rgba(255, 255, 255, 0.05)",
        "border-radius": "0.75rem",
        color: WHITE,
        display: "flex",
        "align-items": "center",
        "margin-left": "1.5rem",
      },
    ],
    [
      "the chip's glyph",
      "locked",
      "is set in from the chip's edge",
      (h) => parts(h)[0]!.children[0]!,
      { "padding-left": "0.5rem" },
    ],
    [
      "the chip's name",
      "locked",
      "is padded medium text in the bar's own size, without a heading's margins",
      (h) => h.bar.querySelector("h1")!,
      { padding: "0.5rem", "font-weight": "500", "font-size": "inherit", margin: "0px" },
    ],
    [
      "the search box",
      "locked",
      "grows into the rest of the bar",
      (h) => parts(h)[1]!,
      { "flex-grow": "1", "flex-shrink": "1", "flex-basis": "0%" },
    ],
    [
      "the search field",
      "locked",
      "fills its box, clear, borderless and outline-free, in large white type of the usual weight",
      (h) => h.field(),
      { ...FIELD, "font-weight": "inherit" },
    ],
  ])("%s (%s) %s", async (_part, state, _look, part, look) => {
    const h = mount();
    await reach(h, state);
    expect(lookOf(part(h), look)).toEqual(look);
  });
});

import { plusToSpaces } from "./addresses";
import { SearchOutlineGlyph, TabKeyGlyph } from "./bar-glyphs";
import { createBarRoutines, type BarRoutines } from "./bar-routines";
import type { Website } from "./catalogue";
import { SiteGlyph } from "./glyphs";
import { SiteLogo, retryLogo, type LogoLoader } from "./logos";
import { shell as realShell, type Shell } from "./shell";
import type { LauncherState, LauncherStore } from "./store";

export interface LauncherBarOptions {
  shell?: Shell;
  /** Where colour logos come from; the page's shared loader by default. */
  logoLoader?: LogoLoader;
}

export interface LauncherBarView {
  readonly element: HTMLElement;
  readonly routines: BarRoutines;
  /** Puts the focus in the text field on screen. */
  focusField(): void;
  destroy(): void;
}

/** The two shadows of the glow around the bar and the chip. */
export const glow = (color: string) => `0 0 5px ${color}, 0 0 15px ${color}`;

function el<K extends keyof HTMLElementTagNameMap>(tag: K, classes: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  element.className = classes;
  return element;
}

function textField(classes: string): HTMLInputElement {
  const field = el("input", classes);
  field.type = "text";
  field.autocomplete = "off";
  field.spellcheck = false;
  return field;
}

// Read by screen readers, drawn nowhere: out of the layout and clipped away.
function spokenOnly(): HTMLSpanElement {
  const span = document.createElement("span");
  span.style.cssText =
    "position:absolute;width:1px;height:1px;margin:-1px;padding:0;overflow:hidden;clip:rect(0,0,0,0);white-space:nowrap;border:0";
  return span;
}

function hidden<T extends Element>(element: T): T {
  element.setAttribute("aria-hidden", "true");
  return element;
}

interface ModeView {
  readonly locked: boolean;
  readonly nodes: readonly HTMLElement[];
  readonly field: HTMLInputElement;
  update(state: LauncherState): void;
}

function wireField(field: HTMLInputElement, onText: (text: string) => void, routines: BarRoutines): void {
  field.addEventListener("input", () => onText(field.value));
  // A failed window-state request ends this key's handling; it surfaces on the console.
  field.addEventListener("keydown", (event) => void routines.handleKey(event));
}

function siteEntryView(routines: BarRoutines, logoLoader: LogoLoader | undefined): ModeView {
  const leading = el("div", "ml-4");
  const row = el("div", "h-full w-full flex");
  const field = textField("w-full h-full flex-1 p-2 bg-transparent outline-none font-medium text-white text-xl");
  field.placeholder = "Enter Website";
  field.setAttribute("aria-label", "Website");
  wireField(field, routines.onSiteTextChange, routines);

  const hint = el("div", "h-full w-fit flex items-center");
  hint.setAttribute("role", "status");
  hint.setAttribute("aria-live", "polite");
  const spoken = spokenOnly();
  row.append(field, hint);

  // What the leading box and the hint hold for each site shown so far (and for none), made
  // once: the match changes on most keys, and nodes made afresh each time are work and
  // garbage for nothing. Logos load asynchronously, so a kept logo fills in when it arrives.
  interface Look {
    readonly leading: Element;
    readonly hint: readonly Element[];
    readonly spoken: string;
    readonly color: string | null;
  }
  const looks = new Map<Website | null, Look>();
  const lookFor = (site: Website | null): Look => {
    let look = looks.get(site);
    if (look) return look;
    if (site) {
      const label = hidden(el("span", "mr-2 font-mono"));
      label.textContent = `Search ${site.name}`;
      label.style.color = site.colorTheme;
      const tab = TabKeyGlyph();
      tab.style.color = site.colorTheme;
      look = {
        leading: SiteLogo(site.name.toLowerCase(), 24, site.colorTheme, logoLoader),
        hint: [label, tab],
        spoken: `Search ${site.name}, press Tab`,
        color: site.colorTheme,
      };
    } else {
      const label = hidden(el("span", "mr-2 text-white/70"));
      label.textContent = "Tab to Search";
      const tabBox = hidden(el("div", "text-white/70"));
      tabBox.append(TabKeyGlyph());
      look = { leading: SearchOutlineGlyph(), hint: [label, tabBox], spoken: "Tab to Search", color: null };
    }
    looks.set(site, look);
    return look;
  };

  let shown: Website | null | undefined;
  const showMatch = (site: Website | null) => {
    const kept = looks.has(site);
    const look = lookFor(site);
    if (look.color) leading.style.color = look.color;
    else leading.style.removeProperty("color");
    if (kept) retryLogo(look.leading);
    leading.replaceChildren(look.leading);
    spoken.textContent = look.spoken;
    hint.replaceChildren(spoken, ...look.hint);
  };

  return {
    locked: false,
    nodes: [leading, row],
    field,
    update(state) {
      // Only written when it differs, so the caret stays where the user put it.
      const text = plusToSpaces(state.websiteName);
      if (field.value !== text) field.value = text;
      if (state.matchedWebsite !== shown) {
        shown = state.matchedWebsite;
        showMatch(shown);
      }
    },
  };
}

function siteLockedView(routines: BarRoutines): ModeView {
  const chip = el("div", "w-fit h-fit border border-white/5 text-white rounded-xl flex items-center ml-6");
  chip.setAttribute("role", "status");
  const glyphBox = el("span", "pl-2");
  const heading = el("h1", "p-2 font-medium");
  chip.append(glyphBox, heading);

  const queryBox = el("div", "flex-1");
  const field = textField("w-full h-full p-2 bg-transparent outline-none text-white text-xl");
  wireField(field, routines.onQueryTextChange, routines);
  queryBox.append(field);

  let shownName: string | undefined;
  return {
    locked: true,
    nodes: [chip, queryBox],
    field,
    update(state) {
      chip.style.backgroundColor = state.colorTheme;
      chip.style.boxShadow = glow(state.colorTheme);
      if (state.websiteName === shownName) return;
      shownName = state.websiteName;
      glyphBox.replaceChildren(SiteGlyph(shownName.toLowerCase()));
      heading.textContent = shownName;
      chip.setAttribute("aria-label", `Locked site ${shownName}`);
      field.placeholder = `Search ${shownName}`;
      field.setAttribute("aria-label", `Search ${shownName}`);
    },
  };
}

/**
 * The launcher bar: a site field that locks a site on Tab, then a search
 * field. Redraws follow the store; within a mode every element stays the
 * same, so a field is never replaced under the user's fingers.
 */
export function LauncherBar(store: LauncherStore, options: LauncherBarOptions = {}): LauncherBarView {
  let mode: ModeView | null = null;
  const routines = createBarRoutines(store, options.shell ?? realShell, () => mode?.field ?? null);

  const element = el("div", "w-screen h-screen bg-transparent px-96 flex items-center justify-center");
  const bar = el("div", "w-full h-20 rounded-xl gap-5 flex items-center px-4 bg-[#0B1215]/95");
  element.append(bar);

  const render = (state: LauncherState) => {
    bar.style.boxShadow = glow(state.colorTheme);
    if (!mode || mode.locked !== state.tabpressed) {
      // A mode change brings the other field into view; it takes the focus.
      mode = state.tabpressed ? siteLockedView(routines) : siteEntryView(routines, options.logoLoader);
      bar.replaceChildren(...mode.nodes);
      mode.update(state);
      mode.field.focus();
    } else {
      mode.update(state);
    }
  };

  routines.lookUpColor(store.getState().websiteName);
  render(store.getState());
  const unsubscribe = store.subscribe(render);

  return {
    element,
    routines,
    focusField: () => mode?.field.focus(),
    destroy: unsubscribe,
  };
}

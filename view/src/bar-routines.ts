import {
  FALLBACK_HOME_URL,
  FALLBACK_SEARCH_PREFIX,
  FALLBACK_SITE,
  homeUrlFor,
  searchUrlFor,
  spacesToPlus,
} from "./addresses";
import { NEUTRAL_COLOR, findByName, findByPrefix, websites } from "./catalogue";
import { matchSites } from "./matcher";
import type { Shell } from "./shell";
import type { LauncherFields, LauncherStore } from "./store";

/** A typed text takes part in matching only when it is longer than this. */
export const PREFIX_MATCH_LENGTH = 2;
export const BLANK_NAME_MESSAGE = "Please enter a valid website name";
export const OPEN_URL_ERROR = "Error opening the URL:";

/** What a key acts on: the bar as it was when the key went down. */
export type KeyTimeState = Pick<LauncherFields, "tabpressed" | "websiteName" | "searchQuery">;

export interface BarRoutines {
  lookUpColor(siteName: string): void;
  onSiteTextChange(text: string): void;
  onQueryTextChange(text: string): void;
  handleKey(event: KeyboardEvent): Promise<void>;
  lockSite(): void;
  openSearchPage(state?: KeyTimeState): void;
  openHomePage(state?: KeyTimeState): void;
  resetBar(): void;
}

const isBlank = (text: string) => text.trim() === "";

/**
 * The bar's behaviour over the store and the window shell. `currentField`
 * answers the text field on screen (site field or query field, whichever is
 * shown); the view keeps it up to date.
 */
export function createBarRoutines(
  store: LauncherStore,
  shell: Shell,
  currentField: () => HTMLInputElement | null,
): BarRoutines {
  const state = () => store.getState();

  function lookUpColor(siteName: string): void {
    store.setColorTheme(findByName(siteName)?.colorTheme ?? NEUTRAL_COLOR);
  }

  // The theme colour always names the site in websiteName, so it is looked up
  // again whenever that value actually changes (and only then).
  function setWebsiteName(name: string): void {
    const changed = name !== state().websiteName;
    store.setWebsiteName(name);
    if (changed) lookUpColor(name);
  }

  function onSiteTextChange(text: string): void {
    setWebsiteName(spacesToPlus(text));
    // One or two characters leave the previous match standing on purpose:
    // only Backspace or an empty field clears it.
    if (text.length > PREFIX_MATCH_LENGTH) store.setMatchedWebsite(findByPrefix(text) ?? null);
    else if (text === "") store.setMatchedWebsite(null);
  }

  function onQueryTextChange(text: string): void {
    store.setSearchQuery(spacesToPlus(text));
  }

  function lockSite(): void {
    const before = state().websiteName;
    store.setTabPressed(true);
    // Read now, not at key time: characters typed while the window state was
    // being asked for count towards the name.
    const typed = currentField()?.value ?? "";
    if (typed.length > PREFIX_MATCH_LENGTH) {
      const [best] = matchSites(websites, typed);
      if (best) {
        store.setWebsiteName(spacesToPlus(best.name));
        store.setMatchedWebsite(null);
      } else {
        // Nothing fits: search the web for what was typed.
        const previous = state().websiteName;
        store.setWebsiteName(FALLBACK_SITE);
        store.setSearchQuery(previous);
      }
    } else {
      store.setWebsiteName(FALLBACK_SITE);
      store.setSearchQuery(spacesToPlus(typed));
    }
    // All of the above is drawn in one go, so the colour is settled last and
    // no colour of the way through ever shows.
    if (state().websiteName !== before) lookUpColor(state().websiteName);
  }

  function openUrl(address: string): void {
    // Not awaited: the bar minimises and resets whether or not the browser opens.
    shell.open_url(address).catch((error: unknown) => console.error(OPEN_URL_ERROR, error));
  }

  function blankName(address: string): void {
    store.setColorTheme(NEUTRAL_COLOR);
    openUrl(address);
    // The shell refuses dialogs, so this shows nothing; the console line is what remains.
    window.alert(BLANK_NAME_MESSAGE);
    console.error(BLANK_NAME_MESSAGE);
  }

  function openSearchPage(at: KeyTimeState = state()): void {
    if (isBlank(at.websiteName)) blankName(FALLBACK_SEARCH_PREFIX + at.websiteName);
    else openUrl(searchUrlFor(at.websiteName, at.searchQuery));
  }

  function openHomePage(at: KeyTimeState = state()): void {
    if (isBlank(at.websiteName)) blankName(FALLBACK_HOME_URL);
    else openUrl(homeUrlFor(at.websiteName));
  }

  function resetBar(): void {
    store.setTabPressed(false);
    setWebsiteName("");
    store.setSearchQuery("");
    store.setMatchedWebsite(null);
    store.setColorTheme(NEUTRAL_COLOR);
  }

  async function handleKey(event: KeyboardEvent): Promise<void> {
    const { tabpressed, websiteName, searchQuery } = state();
    const pressed: KeyTimeState = { tabpressed, websiteName, searchQuery };
    // Focus must stay in the bar; whether to keep Tab can only be decided now.
    if (event.key === "Tab" && !pressed.tabpressed) event.preventDefault();

    const minimized = await shell.is_minimized();
    switch (event.key) {
      case "Tab":
        if (!pressed.tabpressed) lockSite();
        return;
      case "Escape":
        if (!pressed.tabpressed) {
          await shell.minimize();
          resetBar();
          currentField()?.focus();
        } else {
          resetBar();
        }
        return;
      case "Enter":
        if (pressed.searchQuery === "") openHomePage(pressed);
        else openSearchPage(pressed);
        // Fire and forget: a window that will not minimise must not keep the bar from clearing.
        if (!minimized) shell.minimize().catch(() => {});
        resetBar();
        return;
      case "Backspace":
        store.setMatchedWebsite(null);
        return;
    }
  }

  return {
    lookUpColor,
    onSiteTextChange,
    onQueryTextChange,
    handleKey,
    lockSite,
    openSearchPage,
    openHomePage,
    resetBar,
  };
}

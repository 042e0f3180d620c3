import { NEUTRAL_COLOR, type Website } from "./catalogue";

export interface LauncherFields {
  colorTheme: string;
  websiteName: string;
  searchQuery: string;
  tabpressed: boolean;
  matchedWebsite: Website | null;
  isWindowMinimized: boolean;
}

export interface LauncherActions {
  toggleWindowMinimize(): void;
  setMatchedWebsite(site: Website | null): void;
  setColorTheme(color: string): void;
  setWebsiteName(name: string): void;
  setSearchQuery(query: string): void;
  setTabPressed(pressed: boolean): void;
}

/** What a reader sees: the fields and the actions together, frozen. */
export type LauncherState = Readonly<LauncherFields> & LauncherActions;

export type ActionName = keyof LauncherActions;
export type Listener = (state: LauncherState) => void;
/** Told synchronously about every single setter call. */
export type ChangeWatcher = (state: LauncherState, action: ActionName) => void;

export interface LauncherStore extends LauncherActions {
  getState(): LauncherState;
  /** Called once after each run of script that changed the store, with the final state. */
  subscribe(listener: Listener): () => void;
  /** Called at once for each setter call; for tests and diagnostics, not for drawing. */
  watch(watcher: ChangeWatcher): () => void;
}

export function initialFields(): LauncherFields {
  return {
    colorTheme: NEUTRAL_COLOR,
    websiteName: "",
    searchQuery: "",
    tabpressed: false,
    matchedWebsite: null,
    isWindowMinimized: false,
  };
}

export function createLauncherStore(): LauncherStore {
  const listeners = new Set<Listener>();
  const watchers = new Set<ChangeWatcher>();
  let flushPending = false;

  // A redraw per run of script rather than per setter: one key press may pass
  // through intermediate values (locking a site does) that must never be drawn.
  const flush = () => {
    flushPending = false;
    const snapshot = state;
    for (const listener of [...listeners]) listener(snapshot);
  };

  const update = (action: ActionName, patch: Partial<LauncherFields>) => {
    state = Object.freeze({ ...state, ...patch });
    for (const watcher of [...watchers]) watcher(state, action);
    if (!flushPending) {
      flushPending = true;
      queueMicrotask(flush);
    }
  };

  const actions: LauncherActions = {
    toggleWindowMinimize: () => update("toggleWindowMinimize", { isWindowMinimized: !state.isWindowMinimized }),
    setMatchedWebsite: (site) => update("setMatchedWebsite", { matchedWebsite: site }),
    setColorTheme: (color) => update("setColorTheme", { colorTheme: color }),
    setWebsiteName: (name) => update("setWebsiteName", { websiteName: name }),
    setSearchQuery: (query) => update("setSearchQuery", { searchQuery: query }),
    setTabPressed: (pressed) => update("setTabPressed", { tabpressed: pressed }),
  };

  let state: LauncherState = Object.freeze({ ...initialFields(), ...actions });

  return {
    ...actions,
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    watch(watcher) {
      watchers.add(watcher);
      return () => void watchers.delete(watcher);
    },
  };
}

/** The page's one store, created when the script loads. */
export const launcherStore: LauncherStore = createLauncherStore();

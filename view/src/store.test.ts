import { describe, expect, it } from "vitest";
import { findByName, websites } from "./catalogue";
import {
  createLauncherStore,
  launcherStore,
  type ActionName,
  type LauncherFields,
  type LauncherState,
  type LauncherStore,
} from "./store";

const fieldsOf = (state: LauncherState): LauncherFields => ({
  colorTheme: state.colorTheme,
  websiteName: state.websiteName,
  searchQuery: state.searchQuery,
  tabpressed: state.tabpressed,
  matchedWebsite: state.matchedWebsite,
  isWindowMinimized: state.isWindowMinimized,
});

const INITIAL: LauncherFields = {
  colorTheme: "#8D9093",
  websiteName: "",
  searchQuery: "",
  tabpressed: false,
  matchedWebsite: null,
  isWindowMinimized: false,
};

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function recordSync(store: LauncherStore) {
  const seen: Array<[ActionName, LauncherFields]> = [];
  store.watch((state, action) => seen.push([action, fieldsOf(state)]));
  return seen;
}

describe("launcher store", () => {
  it("starts neutral and empty, for every reader", () => {
    expect(fieldsOf(createLauncherStore().getState())).toEqual(INITIAL);
    expect(fieldsOf(launcherStore.getState())).toEqual(INITIAL);
  });

  it("hands out states no reader can change behind the store's back, before and after a change", () => {
    const store = createLauncherStore();
    const first = store.getState();
    first.setWebsiteName("you");
    const second = store.getState();
    for (const state of [first, second]) {
      expect(() => Object.assign(state, { websiteName: "typed elsewhere" })).toThrow(TypeError);
      expect(() => Object.assign(state, { setWebsiteName: () => {} })).toThrow(TypeError);
      expect(() => Object.assign(state, { extra: 1 })).toThrow(TypeError);
    }
    expect([first.websiteName, second.websiteName]).toEqual(["", "you"]);
  });

  const youtube = findByName("youtube")!;
  it.each<[string, (s: LauncherState) => void, Partial<LauncherFields>]>([
    ["setColorTheme", (s) => s.setColorTheme("#FF0000"), { colorTheme: "#FF0000" }],
    ["setWebsiteName", (s) => s.setWebsiteName("lo+fi"), { websiteName: "lo+fi" }],
    ["setSearchQuery", (s) => s.setSearchQuery("a+b"), { searchQuery: "a+b" }],
    ["setTabPressed", (s) => s.setTabPressed(true), { tabpressed: true }],
    ["setMatchedWebsite", (s) => s.setMatchedWebsite(youtube), { matchedWebsite: youtube }],
    ["toggleWindowMinimize", (s) => s.toggleWindowMinimize(), { isWindowMinimized: true }],
  ])("%s replaces its one field and nothing else", (_name, act, patch) => {
    const store = createLauncherStore();
    act(store.getState());
    expect(fieldsOf(store.getState())).toEqual({ ...INITIAL, ...patch });
  });

  it("keeps the catalogue's own record, and toggling twice returns to false", () => {
    const store = createLauncherStore();
    store.setMatchedWebsite(youtube);
    expect(store.getState().matchedWebsite).toBe(websites[4]);
    store.toggleWindowMinimize();
    store.toggleWindowMinimize();
    expect(store.getState().isWindowMinimized).toBe(false);
  });

  it("notifies every setter call, unchanged values included, in call order", () => {
    const store = createLauncherStore();
    const seen = recordSync(store);
    const s = store.getState();
    s.setWebsiteName("you");
    s.setWebsiteName("you");
    s.setMatchedWebsite(youtube);
    s.setColorTheme("#8D9093");
    s.toggleWindowMinimize();
    s.setTabPressed(false);
    expect(seen).toEqual([
      ["setWebsiteName", { ...INITIAL, websiteName: "you" }],
      ["setWebsiteName", { ...INITIAL, websiteName: "you" }],
      ["setMatchedWebsite", { ...INITIAL, websiteName: "you", matchedWebsite: youtube }],
      ["setColorTheme", { ...INITIAL, websiteName: "you", matchedWebsite: youtube }],
      ["toggleWindowMinimize", { ...INITIAL, websiteName: "you", matchedWebsite: youtube, isWindowMinimized: true }],
      ["setTabPressed", { ...INITIAL, websiteName: "you", matchedWebsite: youtube, isWindowMinimized: true }],
    ]);
  });

  it("reads new values at once but redraws once per run, with the final state", async () => {
    const store = createLauncherStore();
    const redraws: LauncherFields[] = [];
    store.subscribe((state) => redraws.push(fieldsOf(state)));
    const s = store.getState();
    s.setWebsiteName("twi");
    s.setWebsiteName("Twitter");
    expect(store.getState().websiteName).toBe("Twitter");
    s.setColorTheme("#1da1f2");
    s.setTabPressed(true);
    expect(redraws).toEqual([]);
    await nextTask();
    expect(redraws).toEqual([{ ...INITIAL, websiteName: "Twitter", colorTheme: "#1da1f2", tabpressed: true }]);

    // A lone unchanged write still redraws, in a run of its own.
    store.getState().setTabPressed(true);
    await nextTask();
    expect(redraws).toHaveLength(2);
    expect(redraws[1]).toEqual(redraws[0]);
  });

  it("stops notifying after unsubscribe", async () => {
    const store = createLauncherStore();
    let redraws = 0;
    let changes = 0;
    const stopRedraws = store.subscribe(() => redraws++);
    const stopWatching = store.watch(() => changes++);
    store.setSearchQuery("a");
    await nextTask();
    stopRedraws();
    stopWatching();
    store.setSearchQuery("b");
    await nextTask();
    expect([redraws, changes]).toEqual([1, 1]);
  });
});

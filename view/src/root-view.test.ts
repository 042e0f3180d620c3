import { afterEach, describe, expect, it, vi } from "vitest";
import { createFakeShell, settle } from "./fake-shell";
import type { LorvaneBridge } from "./shell";
import { RootView } from "./root-view";
import { createLauncherStore } from "./store";

afterEach(() => {
  vi.restoreAllMocks();
  vi.resetModules();
});

describe("RootView", () => {
  it("registers the summon key once, whatever the bar redraws, and the key drives the window", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const shell = createFakeShell();
    const store = createLauncherStore();
    const root = document.createElement("div");
    document.body.replaceChildren(root);
    const view = RootView(root, store, { shell, logoLoader: { load: async () => null } });
    for (const text of ["y", "you", "youtube"]) {
      view.routines.onSiteTextChange(text);
      await settle();
    }
    view.routines.lockSite();
    await settle();
    expect(shell.log).toEqual(['register_shortcuts ["Ctrl+`"]']);
    expect(root.firstElementChild).toBe(view.element);

    shell.minimized = true;
    shell.shortcutHandler!("Ctrl+`");
    await settle();
    expect(shell.log.slice(1)).toEqual([
      "is_minimized",
      "unminimize",
      "invoke show_window",
      "set_always_on_top true",
      "set_focus",
    ]);
    // The hot key leaves the bar as it was.
    expect(store.getState()).toMatchObject({ tabpressed: true, websiteName: "YouTube" });
    view.destroy();
  });
});

describe("the page script", () => {
  it("mounts the bar into #root through the injected bridge and registers the key once", async () => {
    const registered: string[][] = [];
    const bridge = {
      invoke: vi.fn(async () => null),
      window: { is_minimized: vi.fn(async () => false) },
      shortcuts: { register_shortcuts: vi.fn(async (accelerators: string[]) => void registered.push(accelerators)) },
      open_url: vi.fn(async () => null),
    } as unknown as LorvaneBridge;
    Object.defineProperty(window, "__LORVANE__", { value: bridge, configurable: true });
    document.body.innerHTML = '<div id="root"></div>';

    await import("./main");
    const root = document.getElementById("root")!;
    const field = root.querySelector("input")!;
    expect(field.placeholder).toBe("Enter Website");
    expect(document.activeElement).toBe(field);
    expect(registered).toEqual([["Ctrl+`"]]);

    // Keys reach the window shell through the bridge.
    field.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));
    expect(bridge.window.is_minimized).toHaveBeenCalledTimes(1);
    Reflect.deleteProperty(window, "__LORVANE__");
  });
});

describe("shell", () => {
  it("turns a missing bridge into a rejection rather than a throw", async () => {
    const { shell } = await import("./shell");
    const answer = shell.minimize();
    await expect(answer).rejects.toBeInstanceOf(TypeError);
  });
});

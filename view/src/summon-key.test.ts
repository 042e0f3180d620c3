import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeShell, settle, type FakeShell } from "./fake-shell";
import { onSummonKey, raiseWindow } from "./summon-key";

let shell: FakeShell;

beforeEach(() => {
  shell = createFakeShell();
  // The console note goes into the same log, so its place among the requests shows.
  vi.spyOn(console, "log").mockImplementation((text) => void shell.log.push(`log ${text}`));
});

afterEach(() => vi.restoreAllMocks());

const SUMMON = [
  "is_minimized",
  "unminimize",
  "invoke show_window",
  "set_always_on_top true",
  "set_focus",
  "log Focus set to window",
];
const DISMISS = ["is_minimized", "minimize", "invoke hide_window"];

describe("onSummonKey", () => {
  it.each([
    [true, SUMMON],
    [false, DISMISS],
  ])("minimised %s: %j", async (minimized, expected) => {
    shell.minimized = minimized;
    await onSummonKey("Ctrl+`", shell);
    await settle();
    expect(shell.log).toEqual(expected);
  });

  it("asks for the rest of a summon without waiting for show_window", async () => {
    shell.minimized = true;
    shell.holdNext("invoke");
    await onSummonKey("Ctrl+`", shell);
    await settle();
    expect(shell.log).toEqual(SUMMON);
  });

  it("waits for the restore before anything else", async () => {
    shell.minimized = true;
    const restored = shell.holdNext("unminimize");
    void onSummonKey("Ctrl+`", shell);
    await settle();
    expect(shell.log).toEqual(["is_minimized", "unminimize"]);
    restored.resolve(null);
    await settle();
    expect(shell.log).toEqual(SUMMON);
  });

  it.each([
    ["is_minimized", true, ["is_minimized"]],
    ["unminimize", true, ["is_minimized", "unminimize"]],
    ["minimize", false, ["is_minimized", "minimize"]],
  ] as const)("a failed %s ends the press there and rejects", async (op, minimized, expected) => {
    shell.minimized = minimized;
    shell.failNext(op, `${op} failed`);
    await expect(onSummonKey("Ctrl+`", shell)).rejects.toBe(`${op} failed`);
    await settle();
    expect(shell.log).toEqual(expected);
  });

  it("a failed focus request still logs the note", async () => {
    shell.minimized = true;
    shell.failNext("set_focus");
    await onSummonKey("Ctrl+`", shell);
    await settle();
    expect(shell.log).toEqual(SUMMON);
  });

  it("a failed always-on-top ends the raise before the focus request", async () => {
    shell.failNext("set_always_on_top", "refused");
    await expect(raiseWindow(shell)).rejects.toBe("refused");
    await settle();
    expect(shell.log).toEqual(["set_always_on_top true"]);
  });

  it("two quick presses each read the window state of their moment", async () => {
    const first = shell.holdNext<boolean>("is_minimized");
    const second = shell.holdNext<boolean>("is_minimized");
    void onSummonKey("Ctrl+`", shell);
    void onSummonKey("Ctrl+`", shell);
    first.resolve(false);
    second.resolve(false);
    await settle();
    expect(shell.log).toEqual([
      "is_minimized",
      "is_minimized",
      "minimize",
      "minimize",
      "invoke hide_window",
      "invoke hide_window",
    ]);
  });
});

import { shell as realShell, type Shell } from "./shell";

/** Ctrl with the backquote key. */
export const SUMMON_ACCELERATORS: readonly string[] = ["Ctrl+`"];
export const FOCUS_NOTE = "Focus set to window";

/** Always on top, then focus; the note is logged however the focus request ends. */
export async function raiseWindow(shell: Shell = realShell): Promise<void> {
  await shell.set_always_on_top(true);
  const note = () => console.log(FOCUS_NOTE);
  void shell.set_focus().then(note, note);
}

/**
 * One press of the hot key: bring a minimised window back, or send it away.
 * The window state is asked afresh each time, so quick presses may both take
 * the same path. A failed step ends the press; its rejection is left unhandled
 * on purpose so it reaches the console.
 */
export async function onSummonKey(_accelerator?: string, shell: Shell = realShell): Promise<void> {
  if (await shell.is_minimized()) {
    await shell.unminimize();
    // The host shows, centres and re-captions the window; the rest need not wait for it.
    void shell.invoke("show_window");
    void raiseWindow(shell);
  } else {
    await shell.minimize();
    void shell.invoke("hide_window");
  }
}

/** Registers the hot key. Nothing waits for it: a key that cannot be had just does nothing. */
export function registerSummonKey(shell: Shell = realShell): void {
  void shell.register_shortcuts(SUMMON_ACCELERATORS, (accelerator) => void onSummonKey(accelerator, shell));
}

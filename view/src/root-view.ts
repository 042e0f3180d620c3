import { forgetEditsOnBlur } from "./edit-history";
import { LauncherBar, type LauncherBarOptions, type LauncherBarView } from "./launcher-bar";
import { shell as realShell } from "./shell";
import type { LauncherStore } from "./store";
import { registerSummonKey } from "./summon-key";

/**
 * The page's root: registers the summon hot key and shows the bar. Mounted
 * once per page load; the bar redraws itself, the root never redraws.
 */
export function RootView(root: HTMLElement, store: LauncherStore, options: LauncherBarOptions = {}): LauncherBarView {
  registerSummonKey(options.shell ?? realShell);
  forgetEditsOnBlur();
  const bar = LauncherBar(store, options);
  root.replaceChildren(bar.element);
  bar.focusField();
  return bar;
}

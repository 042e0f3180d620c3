// The one module that talks to the window shell. The host injects
// `window.__LORVANE__` before the page's scripts run; everything else in the
// page goes through `shell` below, so tests can hand the views a fake.

/** Host commands the page calls; both take no arguments and answer null. */
export type HostCommand = "show_window" | "hide_window";

/** What the host injects. Every call answers asynchronously and rejects with an error text. */
export interface LorvaneBridge {
  invoke(command: string, args?: object): Promise<unknown>;
  readonly window: {
    is_minimized(): Promise<boolean>;
    minimize(): Promise<null>;
    unminimize(): Promise<null>;
    set_focus(): Promise<null>;
    set_always_on_top(onTop: boolean): Promise<null>;
  };
  readonly shortcuts: {
    register_shortcuts(accelerators: string[], handler: (accelerator: string) => void): Promise<void>;
  };
  open_url(url: string): Promise<null>;
}

declare global {
  interface Window {
    readonly __LORVANE__: LorvaneBridge;
  }
}

/** The window-shell operations the page uses, named by role; the window is always `main`. */
export interface Shell {
  is_minimized(): Promise<boolean>;
  minimize(): Promise<unknown>;
  unminimize(): Promise<unknown>;
  set_focus(): Promise<unknown>;
  set_always_on_top(onTop: boolean): Promise<unknown>;
  invoke(command: HostCommand): Promise<unknown>;
  register_shortcuts(accelerators: readonly string[], handler: (accelerator: string) => void): Promise<void>;
  open_url(url: string): Promise<unknown>;
}

// Looked up per call rather than at load: a page without the bridge (a plain
// browser during development) then fails each request as a rejection, like a
// refused one, instead of failing to start.
const bridge = (): LorvaneBridge => window.__LORVANE__;

// `async` so that even a missing bridge surfaces as a rejected promise, never
// as a synchronous throw in the middle of a sequence that does not await.
export const shell: Shell = {
  is_minimized: async () => bridge().window.is_minimized(),
  minimize: async () => bridge().window.minimize(),
  unminimize: async () => bridge().window.unminimize(),
  set_focus: async () => bridge().window.set_focus(),
  set_always_on_top: async (onTop) => bridge().window.set_always_on_top(onTop),
  invoke: async (command) => bridge().invoke(command),
  register_shortcuts: async (accelerators, handler) =>
    bridge().shortcuts.register_shortcuts([...accelerators], handler),
  open_url: async (url) => bridge().open_url(url),
};

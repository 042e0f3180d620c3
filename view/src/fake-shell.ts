// An in-memory window shell for tests: it writes every request into one
// ordered log and lets a test decide each answer, its failure and its timing.
import type { HostCommand, Shell } from "./shell";

export interface Deferred<T> {
  readonly promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function createDeferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export type Operation = keyof Shell;
type Answer = () => Promise<unknown>;

export interface FakeShell extends Shell {
  /** Requests in the order they were made, e.g. "invoke show_window", "open_url https://…". */
  readonly log: string[];
  /** What `is_minimized` answers unless a test decides otherwise. */
  minimized: boolean;
  /** The handler given to the last `register_shortcuts`. */
  shortcutHandler: ((accelerator: string) => void) | null;
  /** The next request of this kind gets this answer instead of the default. */
  answerNext(op: Operation, answer: Answer): void;
  /** The next request of this kind stays pending until the test settles it. */
  holdNext<T = unknown>(op: Operation): Deferred<T>;
  /** The next request of this kind fails with `error`. */
  failNext(op: Operation, error?: unknown): void;
}

export function createFakeShell(): FakeShell {
  const queued = new Map<Operation, Answer[]>();
  const log: string[] = [];

  const request = (op: Operation, detail: string, fallback: () => unknown): Promise<never> => {
    log.push(detail ? `${op} ${detail}` : op);
    const next = queued.get(op)?.shift();
    return (next ? next() : Promise.resolve(fallback())) as Promise<never>;
  };

  const fake: FakeShell = {
    log,
    minimized: false,
    shortcutHandler: null,
    answerNext(op, answer) {
      queued.set(op, [...(queued.get(op) ?? []), answer]);
    },
    holdNext<T>(op: Operation) {
      const held = createDeferred<T>();
      fake.answerNext(op, () => held.promise);
      return held;
    },
    failNext(op, error = `${op} refused`) {
      fake.answerNext(op, () => Promise.reject(error));
    },
    is_minimized: () => request("is_minimized", "", () => fake.minimized),
    minimize: () => request("minimize", "", () => null),
    unminimize: () => request("unminimize", "", () => null),
    set_focus: () => request("set_focus", "", () => null),
    set_always_on_top: (onTop: boolean) => request("set_always_on_top", String(onTop), () => null),
    invoke: (command: HostCommand) => request("invoke", command, () => null),
    register_shortcuts(accelerators, handler) {
      fake.shortcutHandler = handler;
      return request("register_shortcuts", JSON.stringify(accelerators), () => undefined);
    },
    open_url: (url: string) => request("open_url", url, () => null),
  };
  return fake;
}

/** Lets every pending promise callback and queued redraw run. */
export const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

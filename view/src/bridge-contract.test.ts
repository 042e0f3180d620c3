// Holds the bridge script (shell/bridge/bridge.js) and the page's shell module to the
// operations table the C++ side routes by: every request either of them can send must be a
// described operation with described arguments, and the page may only use honoured ones.
// The table comes from the build (bridge_operations.json in the build folder).
import { beforeAll, describe, expect, it } from "vitest";
import bridgeSource from "../../shell/bridge/bridge.js?raw";
import operationsText from "lorvane:bridge-operations?raw";
import { shell } from "./shell";

interface ArgDescription {
  type: "string" | "boolean" | "string[]" | "any";
  required: boolean;
}
interface OperationDescription {
  family: string;
  op: string;
  args: Record<string, ArgDescription>;
  result: string;
  page: "honoured" | "refused" | "not enabled";
}
interface Table {
  hostCommandFamily: string;
  operations: OperationDescription[];
}
interface Sent {
  family: string;
  op: string;
  args: Record<string, unknown>;
}

const table = JSON.parse(operationsText) as Table;
const describedOp = (family: string, op: string) => table.operations.find((d) => d.family === family && d.op === op);

const sent: Sent[] = [];
const TOKEN = "t0ken";

// The web view's message channel, answering every request with null.
beforeAll(() => {
  const postMessage = async (text: string) => {
    if (text === "hello") return TOKEN;
    const newline = text.indexOf("\n");
    expect(text.slice(0, newline)).toBe(TOKEN);
    const message = JSON.parse(text.slice(newline + 1));
    sent.push({ family: message.family, op: message.op, args: message.args });
    return JSON.stringify({ id: message.id, ok: true, value: null });
  };
  Object.assign(window, { webkit: { messageHandlers: { lorvane: { postMessage } } } });
  new Function(bridgeSource)();
});

/** What `call` sent, one request or more. */
async function sentBy(call: () => unknown): Promise<Sent[]> {
  const before = sent.length;
  await Promise.resolve(call()).catch(() => undefined);
  await new Promise((resolve) => setTimeout(resolve, 0));
  return sent.slice(before);
}

function typeOf(value: unknown): ArgDescription["type"] | "other" {
  if (typeof value === "string") return "string";
  if (typeof value === "boolean") return "boolean";
  if (Array.isArray(value) && value.every((v) => typeof v === "string")) return "string[]";
  return "other";
}

/** Problems with one request measured against the table; empty when it conforms. */
function problems(request: Sent): string[] {
  if (request.family === table.hostCommandFamily) return [];
  const name = `${request.family}.${request.op}`;
  const described = describedOp(request.family, request.op);
  if (!described) return [`${name} is not described`];
  const found: string[] = [];
  for (const [arg, description] of Object.entries(described.args)) {
    if (!(arg in request.args)) {
      if (description.required) found.push(`${name} lacks '${arg}'`);
    } else if (description.type !== "any" && typeOf(request.args[arg]) !== description.type) {
      found.push(`${name} sends '${arg}' as ${JSON.stringify(request.args[arg])}, not ${description.type}`);
    }
  }
  for (const arg of Object.keys(request.args)) {
    if (!(arg in described.args)) found.push(`${name} sends '${arg}', which is not described`);
  }
  return found;
}

describe("the bridge script", () => {
  const api = () => window.__LORVANE__ as unknown as Record<string, any>;
  const noop = () => {};

  // Every named function of the script's surface, called as a page would.
  const calls: Array<[string, () => unknown]> = [
    ["invoke", () => api().invoke("show_window")],
    ...[
      "is_minimized",
      "is_visible",
      "is_focused",
      "is_maximized",
      "minimize",
      "unminimize",
      "maximize",
      "unmaximize",
      "toggle_maximize",
      "set_focus",
      "show",
      "hide",
      "center",
      "close",
    ].map((op): [string, () => unknown] => [`window.${op}`, () => api().window[op]()]),
    ["window.set_always_on_top", () => api().window.set_always_on_top(true)],
    ["shortcuts.register", () => api().shortcuts.register("Ctrl+`", noop)],
    ["shortcuts.register_shortcuts", () => api().shortcuts.register_shortcuts(["Ctrl+`", "Ctrl+K"], noop)],
    ["shortcuts.unregister", () => api().shortcuts.unregister("Ctrl+`")],
    ["shortcuts.unregister_all", () => api().shortcuts.unregister_all()],
    ["shortcuts.is_registered", () => api().shortcuts.is_registered("Ctrl+`")],
    ["open_url", () => api().open_url("https://example.com")],
    ["run_program", () => api().run_program("sh", ["-c", "true"])],
    ["events.listen and its stop", async () => (await api().events.listen("e", noop))()],
    ["events.emit", () => api().events.emit("e", { n: 1 })],
    ["app.name", () => api().app.name()],
    ["app.version", () => api().app.version()],
    ["app.shell_version", () => api().app.shell_version()],
    ["notification.is_permission_granted", () => api().notification.is_permission_granted()],
    ["notification.request_permission", () => api().notification.request_permission()],
    ["alert", () => window.alert("hi")],
    ["confirm", () => window.confirm("sure?")],
  ];

  it.each(calls)("%s sends only described requests", async (_name, call) => {
    const requests = await sentBy(call);
    expect(requests.length).toBeGreaterThan(0);
    expect(requests.flatMap(problems)).toEqual([]);
  });

  it("reaches every window operation of the table through window.call", async () => {
    for (const { family, op } of table.operations.filter((d) => d.family === "window")) {
      const requests = await sentBy(() => api().window.call(op));
      expect(requests).toEqual([{ family, op, args: {} }]);
    }
  });

  it("is caught when it drifts from the table", () => {
    // The check above must be able to fail: a renamed operation, a missing argument and an
    // argument of the wrong type are each reported.
    expect(problems({ family: "window", op: "minimise", args: {} })).toEqual(["window.minimise is not described"]);
    expect(problems({ family: "shell", op: "open", args: {} })).toEqual(["shell.open lacks 'url'"]);
    expect(problems({ family: "window", op: "set_always_on_top", args: { value: "yes" } })).toEqual([
      `window.set_always_on_top sends 'value' as "yes", not boolean`,
    ]);
    expect(problems({ family: "event", op: "emit", args: { event: "e", extra: 1 } })).toEqual([
      "event.emit sends 'extra', which is not described",
    ]);
  });
});

describe("the page's shell module", () => {
  const uses: Array<[string, () => Promise<unknown>]> = [
    ["is_minimized", () => shell.is_minimized()],
    ["minimize", () => shell.minimize()],
    ["unminimize", () => shell.unminimize()],
    ["set_focus", () => shell.set_focus()],
    ["set_always_on_top", () => shell.set_always_on_top(true)],
    ["invoke", () => shell.invoke("hide_window")],
    ["register_shortcuts", () => shell.register_shortcuts(["Ctrl+`"], () => {})],
    ["open_url", () => shell.open_url("https://example.com")],
  ];

  it.each(uses)("%s asks only for what the page may use", async (_name, use) => {
    const requests = await sentBy(use);
    expect(requests).toHaveLength(1);
    expect(requests.flatMap(problems)).toEqual([]);
    const [request] = requests;
    if (request!.family !== table.hostCommandFamily) {
      expect(describedOp(request!.family, request!.op)?.page).toBe("honoured");
    }
  });
});

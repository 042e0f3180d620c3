// The bridge script over WebView2's message channel, which carries no answers: each request
// goes out under a tag, the shell's answer comes back under it, and pushed events under
// "event". The fake channel below is the web view's window.chrome.webview.
import { beforeAll, describe, expect, it } from "vitest";
import bridgeSource from "../../shell/bridge/bridge.js?raw";

interface Api {
  app: { name: () => Promise<unknown>; version: () => Promise<unknown> };
  shortcuts: { register: (shortcut: string, handler: (shortcut: string) => void) => Promise<void> };
}

const TOKEN = "t0ken";
const outbox: string[] = [];
const channel = new EventTarget();
const fromShell = (data: unknown) => channel.dispatchEvent(new MessageEvent("message", { data }));
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeAll(() => {
  const webview = {
    postMessage: (text: string) => outbox.push(text),
    addEventListener: channel.addEventListener.bind(channel),
  };
  Object.assign(window, { chrome: { webview } });
  new Function(bridgeSource)();
});

const api = () => (window as unknown as { __LORVANE__: Api }).__LORVANE__;

/** The tag and the message of the n-th message the page sent. */
function sent(index: number): { tag: string; body: string } {
  const text = outbox[index];
  const newline = text.indexOf("\n");
  return { tag: text.slice(0, newline), body: text.slice(newline + 1) };
}

describe("the bridge over WebView2's message channel", () => {
  it("settles each request with the answer under its own tag, in any order", async () => {
    const name = api().app.name();
    const version = api().app.version();
    await settle();
    // Nothing goes out but the hello until the token is there.
    expect(outbox).toHaveLength(1);
    expect(sent(0).body).toBe("hello");
    fromShell(`${sent(0).tag}\n${TOKEN}`);
    await settle();
    expect(outbox).toHaveLength(3);

    const requests = [sent(1), sent(2)];
    for (const { body } of requests) expect(body.startsWith(`${TOKEN}\n`)).toBe(true);
    const ids = requests.map(({ body }) => JSON.parse(body.slice(TOKEN.length + 1)).id);
    // Answers that are not ours, or not text, change nothing.
    fromShell("999\n{}");
    fromShell({ id: ids[0] });
    fromShell("no tag at all");
    fromShell(`${requests[1].tag}\n${JSON.stringify({ id: ids[1], ok: true, value: "1.0.0" })}`);
    fromShell(`${requests[0].tag}\n${JSON.stringify({ id: ids[0], ok: false, error: "refused" })}`);
    await expect(version).resolves.toBe("1.0.0");
    await expect(name).rejects.toBe("refused");
  });

  it("hands pushed events to the page's hot-key handler", async () => {
    const pressed: string[] = [];
    const registered = api().shortcuts.register("Ctrl+`", (shortcut) => pressed.push(shortcut));
    await settle();
    const request = sent(outbox.length - 1);
    const id = JSON.parse(request.body.slice(TOKEN.length + 1)).id;
    fromShell(`${request.tag}\n${JSON.stringify({ id, ok: true, value: null })}`);
    await registered;

    fromShell(`event\n${JSON.stringify({ kind: "shortcut", payload: { shortcut: "Ctrl+`", state: "Pressed" } })}`);
    fromShell(`event\n${JSON.stringify({ kind: "shortcut", payload: { shortcut: "Ctrl+1", state: "Pressed" } })}`);
    expect(pressed).toEqual(["Ctrl+`"]);
  });
});

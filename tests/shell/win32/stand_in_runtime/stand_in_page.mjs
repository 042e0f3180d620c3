// The page of the stand-in web-view runtime: the document the program navigates to, run in
// jsdom with the scripts the program injected, `window.chrome.webview` as the message channel,
// and every resource fetched through the program's own request handler. The runtime DLL
// connects to this process over loopback; the test drives it on stdin and reads stdout, one
// JSON text a line each way.
//
//     node --experimental-vm-modules stand_in_page.mjs
//
// Prints {"t":"listening","port":N} first; the runtime finds the port in LORVANE_STAND_IN_PORT.

import { createRequire } from "node:module";
import net from "node:net";
import readline from "node:readline";
import vm from "node:vm";

const require = createRequire(new URL("../../../../view/package.json", import.meta.url));
const { JSDOM, ResourceLoader, VirtualConsole } = require("jsdom");

const out = (message) => process.stdout.write(JSON.stringify(message) + "\n");

let link = null;
const toRuntime = (message) => {
  if (link) link.write(JSON.stringify(message) + "\n");
};

// -- resources, through the program's request handler ---------------------------------------

const waiting = new Map();
let nextRequest = 1;

function request(url, context) {
  return new Promise((settle) => {
    const rid = nextRequest++;
    waiting.set(rid, settle);
    toRuntime({ t: "request", rid, url, context, method: "GET" });
  });
}

class RelayLoader extends ResourceLoader {
  fetch(url, options) {
    const tag = options.element ? options.element.localName : "";
    const context = tag === "link" ? "stylesheet" : tag === "script" ? "script" : tag === "img" ? "image" : "other";
    const promise = request(url, context).then((answer) => {
      out({ t: "resource", url, context, status: answer.network ? 0 : answer.status });
      if (answer.network || answer.status !== 200) throw new Error(`${url}: ${answer.status ?? "network"}`);
      return Buffer.from(answer.body, "hex");
    });
    promise.abort = () => {};
    return promise;
  }
}

// -- the document ---------------------------------------------------------------------------

let current = null; // {doc, dom, window}
let latest = 0;

function installChannel(window, doc) {
  const webview = new window.EventTarget();
  webview.postMessage = (data) => {
    // The runtime carries messages as JSON: what the page posts is copied.
    const copy = JSON.parse(JSON.stringify(data));
    out({ t: "sent", data: copy });
    toRuntime({ t: "message", doc, data: copy });
  };
  window.chrome = { webview };
}

function closeDocument() {
  if (current && current.window) current.window.close();
  current = null;
}

async function navigate({ doc, url, scripts }) {
  latest = doc;
  closeDocument();
  const answer = await request(url, "document");
  if (doc !== latest) return;
  if (answer.network || answer.status !== 200) {
    out({ t: "load-failed", url, status: answer.network ? 0 : answer.status });
    return;
  }
  // Committed: the runtime says ContentLoading before any script of the new page can speak.
  toRuntime({ t: "committed", doc });
  const virtualConsole = new VirtualConsole();
  virtualConsole.on("jsdomError", (error) => out({ t: "page-error", text: String(error.stack || error) }));
  virtualConsole.on("error", (...args) => out({ t: "console", level: "error", text: args.map(String).join(" ") }));
  let loaded;
  const loadedPromise = new Promise((settle) => (loaded = settle));
  const dom = new JSDOM(Buffer.from(answer.body, "hex").toString("utf8"), {
    url,
    runScripts: "dangerously",
    resources: new RelayLoader(),
    pretendToBeVisual: true,
    virtualConsole,
    beforeParse(window) {
      installChannel(window, doc);
      for (const script of scripts) window.eval(script);
      window.addEventListener("load", () => loaded());
    },
  });
  current = { doc, dom, window: dom.window };
  // jsdom runs no module scripts: they are fetched the same way and run as modules here.
  for (const element of dom.window.document.querySelectorAll('script[type="module"]')) {
    const source = new URL(element.getAttribute("src"), url).href;
    const script = await request(source, "script");
    out({ t: "resource", url: source, context: "script", status: script.network ? 0 : script.status });
    if (doc !== latest) return;
    if (script.network || script.status !== 200) continue;
    try {
      const module = new vm.SourceTextModule(Buffer.from(script.body, "hex").toString("utf8"), {
        identifier: source,
        context: dom.getInternalVMContext(),
      });
      await module.link(() => {
        throw new Error("the built page imports nothing");
      });
      await module.evaluate();
    } catch (error) {
      out({ t: "page-error", text: String(error.stack || error) });
    }
  }
  await loadedPromise;
  if (doc !== latest) return;
  toRuntime({ t: "loaded", doc });
  out({ t: "loaded", url });
}

// -- keys typed into the runtime's window ---------------------------------------------------

function editable(element) {
  return element && (element.localName === "input" || element.localName === "textarea");
}

// What a browser does with a key: the key event, then its default action on a text field
// unless the page prevented it.
function replayKey(window, { key, text }) {
  const target = window.document.activeElement || window.document.body;
  const down = new window.KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, composed: true });
  const proceed = target.dispatchEvent(down);
  if (proceed && editable(target)) {
    const start = target.selectionStart ?? target.value.length;
    const end = target.selectionEnd ?? start;
    if (text !== undefined) {
      target.setRangeText(text, start, end, "end");
      target.dispatchEvent(new window.InputEvent("input", { bubbles: true, inputType: "insertText", data: text }));
    } else if (key === "Backspace" && (start > 0 || end > start)) {
      target.setRangeText("", end > start ? start : start - 1, end, "end");
      target.dispatchEvent(new window.InputEvent("input", { bubbles: true, inputType: "deleteContentBackward" }));
    }
  }
  target.dispatchEvent(new window.KeyboardEvent("keyup", { key, bubbles: true, composed: true }));
  out({ t: "key", key, target: target.localName, value: editable(target) ? target.value : null });
}

// -- the runtime's side ---------------------------------------------------------------------

function fromRuntime(message) {
  switch (message.t) {
    case "journal":
      out(message);
      break;
    case "response": {
      const settle = waiting.get(message.rid);
      waiting.delete(message.rid);
      if (settle) settle(message);
      break;
    }
    case "navigate":
      navigate(message).catch((error) => out({ t: "page-error", text: String(error.stack || error) }));
      break;
    case "post":
      if (current && current.doc === message.doc) {
        out({ t: "posted", data: message.data });
        const window = current.window;
        window.chrome.webview.dispatchEvent(new window.MessageEvent("message", { data: message.data }));
      }
      break;
    case "key":
      if (current && current.doc === message.doc) replayKey(current.window, message);
      break;
    case "crash":
      if (current && current.doc === message.doc) {
        closeDocument();
        out({ t: "crashed", doc: message.doc });
      }
      break;
    default:
      out({ t: "page-error", text: `unknown message from the runtime: ${message.t}` });
  }
}

function lines(stream, each) {
  readline.createInterface({ input: stream, crlfDelay: Infinity }).on("line", (line) => {
    if (line.trim() === "") return;
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      out({ t: "page-error", text: `not JSON: ${line.slice(0, 80)}` });
      return;
    }
    each(message);
  });
}

const server = net.createServer((socket) => {
  // One program at a time; a program started again takes the page over.
  if (link) link.destroy();
  link = socket;
  socket.setNoDelay(true);
  lines(socket, fromRuntime);
  socket.on("close", () => {
    if (link === socket) {
      link = null;
      out({ t: "disconnected" });
    }
  });
  out({ t: "connected" });
});
server.listen(0, "127.0.0.1", () => out({ t: "listening", port: server.address().port }));

// -- the test's side ------------------------------------------------------------------------

lines(process.stdin, async (message) => {
  switch (message.t) {
    case "fetch": {
      const answer = await request(message.url, message.context || "fetch");
      out({ ...answer, t: "fetched", url: message.url });
      break;
    }
    case "navigate":
      toRuntime({ t: "navigation-request", url: message.url, user: false });
      break;
    case "open":
      toRuntime({ t: "new-window", url: message.url });
      break;
    case "message-from":
      toRuntime({ t: "message", doc: current ? current.doc : 0, source: message.source, data: message.data });
      break;
    case "fail":
      toRuntime({ t: "fail", process: message.process });
      break;
    case "eval": {
      let value = null;
      let error = null;
      try {
        value = current && current.window ? current.window.eval(message.code) : null;
      } catch (thrown) {
        error = String(thrown);
      }
      out({ t: "evaluated", id: message.id, value: value === undefined ? null : value, error });
      break;
    }
    case "quit":
      process.exit(0);
      break;
    default:
      out({ t: "page-error", text: `unknown command: ${message.t}` });
  }
});
process.stdin.on("end", () => process.exit(0));

// The page's bridge to the window shell. The shell puts this script into our own page's top
// frame before any of the page's scripts run, and the page reaches the shell only through
// the object it defines, `window.__LORVANE__`.
//
// Every request is one JSON message: {id, family, op, args}. The shell answers each with
// {id, ok, value} or {id, ok: false, error}, which settles the request's promise. Messages
// from the shell to the page (hot-key presses, events) arrive as JSON text through
// `window.__lorvane_deliver__`.
//
// The first message of a page load asks the shell for a token that only this script
// holds; the shell refuses every later message that does not carry it. Frames of other
// origins can reach the message handler, but never the token.
//
// The message channel is the web view's: WebKit's message handler answers each message
// itself; WebView2's channel carries no answers, so there each message goes out under a
// number and the shell's answer comes back under the same number, and events under "event".
(() => {
  "use strict";
  if (window.top !== window) return;
  if (window.__LORVANE__) return;

  // Sends one message and settles with the shell's answer text. Taken now, before page
  // scripts could replace what it uses.
  const post = (() => {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const channel = handlers && handlers.lorvane;
    if (channel) return channel.postMessage.bind(channel);
    const webview = window.chrome && window.chrome.webview;
    if (!webview) return null;
    const send = webview.postMessage.bind(webview);
    const waiting = new Map();
    let nextTag = 1;
    webview.addEventListener("message", (event) => {
      const text = event.data;
      if (typeof text !== "string") return;
      const newline = text.indexOf("\n");
      if (newline < 0) return;
      const tag = text.slice(0, newline);
      const body = text.slice(newline + 1);
      if (tag === "event") {
        deliver(body);
        return;
      }
      const settle = waiting.get(tag);
      if (!settle) return;
      waiting.delete(tag);
      settle(body);
    });
    return (text) =>
      new Promise((settle) => {
        const tag = String(nextTag++);
        waiting.set(tag, settle);
        send(tag + "\n" + text);
      });
  })();
  if (!post) return;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const reportError = (error) => Promise.reject(error);

  const token = post("hello");
  let nextId = 1;

  const request = (family, op, args) => {
    const id = nextId++;
    const text = stringify({ id, family, op, args: args === undefined ? {} : args });
    return token
      .then((secret) => post(secret + "\n" + text))
      .then((answer) => {
        const reply = parse(answer);
        if (reply.ok) return reply.value;
        throw reply.error;
      });
  };

  // The page has one window, which the shell knows by its label: requests name no window.
  const windowOp = (op, args) => request("window", op, args);

  // Hot keys: one handler per accelerator text, as the page asked for it.
  const shortcutHandlers = new Map();
  // Events: listener id -> { event, handler }.
  const eventHandlers = new Map();
  let nextListener = 1;

  const deliver = (message) => {
    let data;
    try {
      data = parse(message);
    } catch (error) {
      return;
    }
    if (!data || typeof data !== "object") return;
    const payload = data.payload || {};
    if (data.kind === "shortcut") {
      const handler = shortcutHandlers.get(payload.shortcut);
      if (handler) handler(payload.shortcut);
    } else if (data.kind === "event") {
      for (const { event, handler } of eventHandlers.values()) {
        if (event === payload.event) handler({ event: payload.event, payload: payload.payload });
      }
    }
  };

  const api = {
    invoke: (command, args) => request("command", String(command), args),
    window: {
      call: (op, args) => windowOp(String(op), args),
      is_minimized: () => windowOp("is_minimized"),
      is_visible: () => windowOp("is_visible"),
      is_focused: () => windowOp("is_focused"),
      is_maximized: () => windowOp("is_maximized"),
      minimize: () => windowOp("minimize"),
      unminimize: () => windowOp("unminimize"),
      maximize: () => windowOp("maximize"),
      unmaximize: () => windowOp("unmaximize"),
      toggle_maximize: () => windowOp("toggle_maximize"),
      set_always_on_top: (onTop) => windowOp("set_always_on_top", { value: Boolean(onTop) }),
      set_focus: () => windowOp("set_focus"),
      show: () => windowOp("show"),
      hide: () => windowOp("hide"),
      center: () => windowOp("center"),
      close: () => windowOp("close"),
    },
    shortcuts: {
      // The handler is in place from the moment the key is asked for, and stays when the
      // desktop refuses the key: the shell presses it from outside the desktop's hot keys too
      // (a command the user bound to a key), and only ever for keys the page asked for.
      register: (shortcut, handler) => {
        shortcutHandlers.set(String(shortcut), handler);
        return request("global_shortcut", "register", { shortcut: String(shortcut) }).then(() => {});
      },
      register_shortcuts: (shortcuts, handler) => {
        const list = Array.from(shortcuts, String);
        for (const shortcut of list) shortcutHandlers.set(shortcut, handler);
        return request("global_shortcut", "register_all", { shortcuts: list }).then(() => {});
      },
      unregister: (shortcut) =>
        request("global_shortcut", "unregister", { shortcut: String(shortcut) }).then(() => {
          shortcutHandlers.delete(String(shortcut));
        }),
      unregister_all: () =>
        request("global_shortcut", "unregister_all").then(() => {
          shortcutHandlers.clear();
        }),
      is_registered: (shortcut) => request("global_shortcut", "is_registered", { shortcut: String(shortcut) }),
    },
    open_url: (url) => request("shell", "open", { url: String(url) }),
    run_program: (program, args) => request("shell", "execute", { program: String(program), args: args || [] }),
    events: {
      listen: (event, handler) => {
        const id = nextListener++;
        eventHandlers.set(id, { event: String(event), handler });
        return request("event", "listen", { event: String(event) }).then(
          () => () => {
            eventHandlers.delete(id);
            return request("event", "unlisten", { event: String(event) });
          },
          (error) => {
            eventHandlers.delete(id);
            throw error;
          },
        );
      },
      emit: (event, payload) => request("event", "emit", { event: String(event), payload: payload === undefined ? null : payload }),
    },
    app: {
      name: () => request("app", "name"),
      version: () => request("app", "version"),
      shell_version: () => request("app", "shell_version"),
    },
    notification: {
      is_permission_granted: () => request("notification", "is_permission_granted"),
      request_permission: () => request("notification", "request_permission"),
    },
    request,
  };

  const freeze = (object) => {
    for (const value of Object.values(object)) {
      if (value && typeof value === "object") freeze(value);
    }
    return Object.freeze(object);
  };
  Object.defineProperty(window, "__LORVANE__", { value: freeze(api), writable: false, configurable: false });
  Object.defineProperty(window, "__lorvane_deliver__", { value: deliver, writable: false, configurable: false });

  // The bar's outline, for the shell: where the screen cannot show a transparent window
  // (X11 without a compositing manager) the shell shapes the window to the bar. Everything
  // around the bar is see-through, so the bar is the first element under the page's root
  // that paints a background; it is measured as laid out, with its corner radius as its
  // style gives it, when the page mounts, when the window's size changes and when the bar's
  // box does. The report is no request: only this script holds the token to send it, and it
  // tells the shell nothing but where the page has drawn the bar.
  const outlineMessage = "bar-outline\n";
  const styleOf = window.getComputedStyle.bind(window);
  const painted = (element) => {
    const style = styleOf(element);
    const colour = style.backgroundColor;
    const clear = !colour || colour === "transparent" || /^rgba\(.*,\s*0\)$/.test(colour);
    return !clear || (style.backgroundImage && style.backgroundImage !== "none");
  };
  const findBar = (root) => {
    const queue = [root];
    while (queue.length) {
      const element = queue.shift();
      if (element !== root && painted(element)) return element;
      queue.push(...element.children);
    }
    return null;
  };
  let pageRoot = null;
  let bar = null;
  let reported = "";
  let measuring = false;
  const resizes = typeof ResizeObserver === "function" ? new ResizeObserver(() => measureSoon()) : null;
  const measure = () => {
    measuring = false;
    if (!pageRoot) return;
    const found = findBar(pageRoot);
    if (found !== bar) {
      if (resizes && bar) resizes.unobserve(bar);
      bar = found;
      if (resizes && bar) resizes.observe(bar);
    }
    if (!bar) return;
    const box = bar.getBoundingClientRect();
    if (!(box.width > 0 && box.height > 0 && window.innerWidth > 0 && window.innerHeight > 0)) return;
    const text = stringify({
      x: box.left,
      y: box.top,
      width: box.width,
      height: box.height,
      radius: parseFloat(styleOf(bar).borderTopLeftRadius) || 0,
      viewport: { width: window.innerWidth, height: window.innerHeight },
    });
    if (text === reported) return;
    reported = text;
    token.then((secret) => post(secret + "\n" + outlineMessage + text)).catch(() => {});
  };
  const measureSoon = () => {
    if (measuring) return;
    measuring = true;
    setTimeout(measure, 0);
  };
  const watchPage = () => {
    pageRoot = document.getElementById("root");
    if (!pageRoot) return;
    // The page mounts its view into the root, and may mount it anew.
    new MutationObserver(measureSoon).observe(pageRoot, { childList: true });
    if (resizes) resizes.observe(pageRoot);
    measureSoon();
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", watchPage, { once: true });
  else watchPage();
  window.addEventListener("resize", measureSoon);
  // Late stylesheets change the layout without a mutation.
  window.addEventListener("load", measureSoon);

  // Dialogs belong to a family the page may not use: the request is refused, nothing shows,
  // and the refusal surfaces as an unhandled error.
  const dialog = (op, message) => {
    request("dialog", op, { message: String(message === undefined ? "" : message) }).catch(reportError);
  };
  window.alert = (message) => {
    dialog("message", message);
  };
  window.confirm = (message) => {
    dialog("ask", message);
    return false;
  };
})();

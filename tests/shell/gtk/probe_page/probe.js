// Exercises the page bridge and reports each outcome on the console as
// "PROBE {name, ok, value|error}"; "PROBE-DONE" ends a run. The end-to-end test reads them.
const shell = window.__LORVANE__;
const report = (name, ok, detail) =>
  console.log("PROBE " + JSON.stringify(ok ? { name, ok, value: detail } : { name, ok, error: String(detail) }));
const check = async (name, promise) => {
  try {
    report(name, true, await promise);
  } catch (error) {
    report(name, false, error);
  }
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function firstLoad() {
  report("bridge-present", !!shell, typeof shell);
  report("bridge-frozen", Object.isFrozen(shell), "");

  for (const op of ["is_minimized", "is_visible", "is_maximized", "is_focused", "is_decorated", "is_resizable",
                    "is_maximizable", "is_minimizable", "is_closable", "is_fullscreen", "title", "scale_factor",
                    "inner_size", "outer_size", "inner_position", "outer_position", "current_monitor",
                    "primary_monitor", "available_monitors", "theme"]) {
    await check("window." + op, shell.window.call(op));
  }
  for (const op of ["show", "hide", "center", "close", "create", "set_title", "set_size", "set_position"]) {
    await check("refused.window." + op, shell.window.call(op, { title: "x", width: 1, height: 1, x: 0, y: 0 }));
  }
  await check("after-refusals.is_visible", shell.window.is_visible());
  await check("window.unknown_label", shell.request("window", "is_visible", { label: "other" }));
  for (const family of ["fs", "path", "os", "process", "dialog", "http", "clipboard", "cli"]) {
    await check("family." + family, shell.request(family, "anything", {}));
  }
  await check("app.name", shell.app.name());
  await check("app.version", shell.app.version());
  await check("app.shell_version", shell.app.shell_version());
  await check("refused.app.show", shell.request("app", "show"));
  await check("notification.is_permission_granted", shell.notification.is_permission_granted());
  await check("refused.notification.notify", shell.request("notification", "notify", { title: "x" }));
  await check("shell.execute", shell.run_program("sh", ["-c", "true"]));
  await check("shell.kill", shell.request("shell", "kill", { pid: 1 }));
  await check("command.ping", shell.invoke("ping"));
  await check("command.nope", shell.invoke("nope"));
  await check("malformed.args", shell.request("window", "set_always_on_top", { value: "yes" }));

  await check("open.accepted", shell.open_url("https://example.com/lorvane?q=a+b#frag"));
  for (const address of ["ftp://example.com/x", "javascript:alert(1)", "file:///etc/passwd", "HTTPS://example.com",
                         " https://example.com", "https://a"]) {
    await check("open.refused " + address, shell.open_url(address));
  }

  let eventPayload = null;
  const stop = await shell.events.listen("probe-event", (event) => { eventPayload = event.payload; });
  await check("event.emit", shell.events.emit("probe-event", { n: 7 }));
  for (let i = 0; i < 50 && eventPayload === null; i++) await sleep(20);
  report("event.received", eventPayload !== null && eventPayload.n === 7, JSON.stringify(eventPayload));
  await stop();

  await check("autostart.enable", shell.request("autostart", "enable"));
  await check("autostart.is_enabled.after_enable", shell.request("autostart", "is_enabled"));
  await check("autostart.disable", shell.request("autostart", "disable"));
  await check("autostart.is_enabled.after_disable", shell.request("autostart", "is_enabled"));

  // alert and confirm show nothing: they become refused dialog requests.
  window.alert("probe alert");
  report("confirm", window.confirm("probe confirm") === false, "");

  // A frame of another origin can reach the message handler but never gets an answer.
  const frameResult = new Promise((resolve) => {
    window.addEventListener("message", (event) => resolve(event.data), { once: true });
  });
  const frame = document.createElement("iframe");
  frame.setAttribute("sandbox", "allow-scripts");
  frame.srcdoc = `<script>
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lorvane;
    const tell = (what) => parent.postMessage(what, "*");
    if (!handler) { tell("no-handler"); } else {
      Promise.all([
        handler.postMessage("hello"),
        handler.postMessage('{"id":1,"family":"shell","op":"open","args":{"url":"https://example.com/from-frame"}}'),
      ]).then((answers) => tell("answered " + JSON.stringify(answers)), (error) => tell("failed " + error));
    }
  <\/script>`;
  document.body.appendChild(frame);
  report("subframe", true, await frameResult);

  await walls();

  // Navigation away from our own origin and new windows are refused.
  report("window.open", window.open("https://example.com/popup") === null, "");
  window.location.href = "https://example.com/away";
  await sleep(300);
  report("navigation.stayed", location.origin === "lorvane://localhost", location.href);

  // Hot keys: a key another client holds cannot be registered; ours fires once per press.
  await check("shortcut.taken", shell.shortcuts.register("Ctrl+F8", () => report("shortcut.taken.fired", false, "")));
  await check("shortcut.bad_text", shell.shortcuts.register("Ctrl+Nope", () => {}));
  let presses = 0;
  await check("shortcut.register", shell.shortcuts.register_shortcuts(["Ctrl+`"], (accelerator) => {
    presses++;
    report("shortcut.pressed", true, accelerator + " " + presses);
  }));
  await check("shortcut.is_registered", shell.shortcuts.is_registered("Ctrl+`"));
  // Ctrl+F11 floods the page with events of 100 KB, each pushed by the host; the test
  // weighs the host before and after.
  let received = 0;
  await shell.events.listen("flood", () => { received++; });
  const chunk = "x".repeat(100 * 1024);
  let floods = 0;
  await check("flood.key", shell.shortcuts.register("Ctrl+F11", async () => {
    const start = received;
    for (let i = 0; i < 400; i++) await shell.events.emit("flood", { chunk, i });
    for (let i = 0; i < 200 && received - start < 400; i++) await sleep(20);
    floods++;
    report("flood.done", received - start === 400, `${floods} ${received - start}`);
  }));
  report("ready-for-keys", true, "");
  // Ctrl+F10 sends the top document away to about:blank; the shell brings the page back.
  await check("blank.key", shell.shortcuts.register("Ctrl+F10", () => {
    sessionStorage.setItem("probe-blanked", "1");
    location.href = "about:blank";
  }));
  // The test presses the key, holds it, and then asks for a reload by pressing Ctrl+F9.
  await check("shortcut.reload_key", shell.shortcuts.register("Ctrl+F9", () => {
    sessionStorage.setItem("probe-reloaded", "1");
    location.reload();
  }));
}

// What the page may reach outside its own origin: no file: resource, no request to any
// other origin (the test's local listener counts what arrives), no plain key as a global
// shortcut.
async function walls() {
  const outcome = (element, attribute, url) => new Promise((resolve) => {
    const node = document.createElement(element);
    node.onload = () => resolve("loaded");
    node.onerror = () => resolve("refused");
    if (element === "link") node.rel = "stylesheet";
    node[attribute] = url;
    document.body.appendChild(node);
    setTimeout(() => resolve("no answer"), 3000);
  });
  const fetched = (url) => fetch(url).then((response) => "fetched " + response.status, (error) => "refused " + error);
  const files = await shell.invoke("local_files");
  const fileScript = `file://${files}/local.js`;
  report("file.script", true, await outcome("script", "src", fileScript));
  report("file.script.ran", window.__lorvane_probe_local__ === true, String(window.__lorvane_probe_local__));
  report("file.image", true, await outcome("img", "src", `file://${files}/local.png`));
  report("file.fetch", true, await fetched(fileScript));
  report("own.fetch", true, await fetched("/index.html"));
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>';
  report("data.image", true, await outcome("img", "src", `data:image/svg+xml,${encodeURIComponent(svg)}`));

  const port = await shell.invoke("listener_port");
  const local = `http://127.0.0.1:${port}`;
  report("net.fetch", true, await fetched(local + "/fetch"));
  report("net.image", true, await outcome("img", "src", local + "/image.png"));
  report("net.script", true, await outcome("script", "src", local + "/script.js"));
  report("net.style", true, await outcome("link", "href", local + "/style.css"));
  report("net.beacon", true, String(navigator.sendBeacon(local + "/beacon", "x")));
  report("net.socket", true, await new Promise((resolve) => {
    const socket = new WebSocket(`ws://127.0.0.1:${port}/socket`);
    socket.onopen = () => resolve("open");
    socket.onerror = () => resolve("refused");
    setTimeout(() => resolve("no answer"), 3000);
  }));
  report("net.localhost", true, await fetched(`http://localhost:${port}/by-name`));
  // Links followed by a click, into a new window or in place: the click alone must not make
  // the engine look up the host or connect to it ahead of the (refused) navigation.
  for (const [target, host] of [["_blank", "127.0.0.1"], ["_self", "localhost"], ["_top", "127.0.0.1"]]) {
    const link = document.createElement("a");
    link.href = `http://${host}:${port}/link${target}`;
    link.target = target;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }
  await sleep(300);
  report("net.links", location.origin === "lorvane://localhost", location.href);

  await check("shortcut.plain_letter", shell.shortcuts.register("A", () => report("shortcut.plain_letter.fired", false, "")));
  await check("shortcut.shift_letter", shell.shortcuts.register("Shift+H", () => {}));
  await check("shortcut.function_key", shell.shortcuts.register("F7", () => {}));
  await check("shortcut.function_key.unregister", shell.shortcuts.unregister("F7"));
}

async function afterReload() {
  // The old page's grabs went with it: registering the same keys again succeeds.
  await check("reload.register_again", shell.shortcuts.register_shortcuts(["Ctrl+`"], () => report("reload.pressed", true, "")));
  report("reloaded", true, "");
}

async function afterBlank() {
  sessionStorage.removeItem("probe-blanked");
  await check("blank.register_again", shell.shortcuts.register_shortcuts(["Ctrl+`"], () => report("blank.pressed", true, "")));
  report("blank.recovered", location.href === "lorvane://localhost/index.html", location.href);
}

const next = sessionStorage.getItem("probe-blanked") ? afterBlank
  : sessionStorage.getItem("probe-reloaded") ? afterReload : firstLoad;
next().finally(() => console.log("PROBE-DONE"));

// The bridge script's report of the bar's outline, which the shell shapes the window to where
// the screen cannot show it transparent: what it measures, when it reports, and that it speaks
// the shell's language (the report's first line, as the C++ side reads it).
import { beforeAll, describe, expect, it } from "vitest";
import bridgeSource from "../../shell/bridge/bridge.js?raw";
import outlineHeader from "../../shell/include/lorvane/shell/bar_outline.hpp?raw";

const TOKEN = "t0ken";
const posted: string[] = [];

const prefix = (() => {
  const found = /bar_outline_message = "([^"]*)\\n"/.exec(outlineHeader);
  if (!found) throw new Error("bar_outline_message not found in bar_outline.hpp");
  return `${TOKEN}\n${found[1]}\n`;
})();

/** The outline reports sent so far, read back. */
const reports = () =>
  posted.filter((text) => text.startsWith(prefix)).map((text) => JSON.parse(text.slice(prefix.length)));

// The script measures on a zero timeout queued from a mutation observer's microtask: let that
// microtask run first, then queue behind the measurement (timers of the same delay run in the
// order they were set), so the wait holds however slowly the machine runs.
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));
const settle = async () => {
  await Promise.resolve();
  await nextTask();
  await nextTask();
};

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The page's view as it mounts it: a see-through container around the painted bar. */
// (The test's DOM does not expand the border-radius shorthand; a browser computes the
// corner's own radius from it.)
function mountPage(box: Box, barStyle = "background-color: rgba(11, 18, 21, 0.95); border-top-left-radius: 12px") {
  const container = document.createElement("div");
  container.setAttribute("style", "background-color: transparent");
  const bar = document.createElement("div");
  bar.setAttribute("style", barStyle);
  bar.append(document.createElement("input"));
  container.append(bar);
  let current = box;
  bar.getBoundingClientRect = () => ({ ...current, x: current.left, y: current.top }) as DOMRect;
  document.getElementById("root")!.replaceChildren(container);
  return { bar, moveTo: (next: Box) => (current = next) };
}

beforeAll(() => {
  document.body.innerHTML = '<div id="root"></div>';
  const postMessage = async (text: string) => {
    if (text === "hello") return TOKEN;
    posted.push(text);
    return "null";
  };
  Object.assign(window, { webkit: { messageHandlers: { lorvane: { postMessage } } } });
  new Function(bridgeSource)();
});

describe("the bar's outline", () => {
  it("is reported once the page mounts, with the bar's box, radius and the viewport", async () => {
    await settle();
    expect(reports()).toEqual([]);
    const page = mountPage({ left: 384, top: 10, width: 1152, height: 80 });
    await settle();
    expect(reports()).toEqual([
      {
        x: 384,
        y: 10,
        width: 1152,
        height: 80,
        radius: 12,
        viewport: { width: window.innerWidth, height: window.innerHeight },
      },
    ]);

    // Nothing new, nothing sent; a new layout is reported when the window's size changes.
    window.dispatchEvent(new Event("resize"));
    await settle();
    expect(reports()).toHaveLength(1);
    page.moveTo({ left: 200, top: 10, width: 600, height: 80 });
    window.dispatchEvent(new Event("resize"));
    await settle();
    expect(reports()).toHaveLength(2);
    expect(reports()[1]).toMatchObject({ x: 200, width: 600, radius: 12 });
  });

  it("follows a page mounted anew, and reports nothing while nothing is painted", async () => {
    const before = reports().length;
    mountPage({ left: 10, top: 10, width: 100, height: 20 }, "background-color: rgba(0, 0, 0, 0)");
    await settle();
    expect(reports().slice(before)).toEqual([]);

    mountPage(
      { left: 0, top: 0, width: 300, height: 40 },
      "background-color: #0b1215f2; border-top-left-radius: 4px 8px",
    );
    await settle();
    // Opaque black is painted too, though its colour ends in a zero.
    mountPage({ left: 5, top: 5, width: 300, height: 40 }, "background-color: rgb(0, 0, 0)");
    await settle();
    expect(reports().slice(before)).toEqual([
      expect.objectContaining({ x: 0, y: 0, width: 300, height: 40, radius: 4 }),
      expect.objectContaining({ x: 5, y: 5, width: 300, height: 40, radius: 0 }),
    ]);
  });
});

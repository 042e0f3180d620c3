import { describe, expect, it } from "vitest";
import { FORGET_AFTER_EDITS, forgetEdits, forgetEditsOnBlur } from "./edit-history";

describe("forgetting the edit history", () => {
  it("leaves the text, the caret and the selection where they were, and no frame behind", () => {
    const field = document.createElement("input");
    document.body.replaceChildren(field);
    field.value = "github";
    field.focus();
    field.setSelectionRange(2, 4, "backward");
    forgetEdits();
    expect([field.value, field.selectionStart, field.selectionEnd, field.selectionDirection]).toEqual([
      "github",
      2,
      4,
      "backward",
    ]);
    expect(document.activeElement).toBe(field);
    expect(document.querySelectorAll("iframe").length).toBe(0);
  });

  it("happens when the page loses the focus after enough typing, and not before", () => {
    const field = document.createElement("input");
    document.body.replaceChildren(field);
    const watcher = new MutationObserver(() => {});
    watcher.observe(document.body, { childList: true });
    const framesAdded = () =>
      watcher.takeRecords().flatMap((record) => Array.from(record.addedNodes, (node) => node.nodeName));
    forgetEditsOnBlur(window);
    const type = (count: number) => {
      for (let i = 0; i < count; i++) field.dispatchEvent(new Event("input", { bubbles: true }));
    };

    type(FORGET_AFTER_EDITS - 1);
    window.dispatchEvent(new Event("blur"));
    expect(framesAdded()).toEqual([]);
    type(1);
    window.dispatchEvent(new Event("blur"));
    expect(framesAdded()).toEqual(["IFRAME"]);
    // Counted afresh from there.
    window.dispatchEvent(new Event("blur"));
    type(FORGET_AFTER_EDITS - 1);
    window.dispatchEvent(new Event("blur"));
    expect(framesAdded()).toEqual([]);
    watcher.disconnect();
  });
});

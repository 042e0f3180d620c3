/**
 * The web view records typing in a text field as one edit that stays open for as long as the
 * caret is not moved, and keeps every edit for undo, in both of its processes, until a frame
 * of the page goes away. Our page is never navigated and its caret rarely moves: a bar typed
 * into all day would keep every key ever typed. Here the open edit is closed (the caret is
 * put back where it is) and a frame that comes and goes drops the history.
 */
export function forgetEdits(doc: Document = document): void {
  const field = doc.activeElement;
  if (field instanceof HTMLInputElement) {
    const { selectionStart, selectionEnd, selectionDirection } = field;
    if (selectionStart !== null && selectionEnd !== null) {
      field.setSelectionRange(selectionStart, selectionEnd, selectionDirection ?? undefined);
    }
  }
  const frame = doc.createElement("iframe");
  frame.hidden = true;
  doc.body.append(frame);
  frame.remove();
}

/**
 * Edits typed since the history was last dropped before a loss of focus drops it again. Each
 * drop costs the web view a frame's worth of bookkeeping in the host, so it is done once per
 * so many keys rather than at every dismiss; what is kept in between stays small.
 */
export const FORGET_AFTER_EDITS = 200;

/**
 * Forgets the edits when the page loses the keyboard focus (the bar was sent away, or another
 * window was chosen) once enough of them have gathered. Nothing the bar shows changes; undo
 * across a dismiss goes.
 */
export function forgetEditsOnBlur(win: Window = window): void {
  let edits = 0;
  win.document.addEventListener("input", () => void edits++, true);
  win.addEventListener("blur", () => {
    if (edits < FORGET_AFTER_EDITS) return;
    edits = 0;
    forgetEdits(win.document);
  });
}

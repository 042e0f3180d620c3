// For tests: the page's stylesheet in the test document, and what it makes an element look like.
import stylesheet from "./styles.css?raw";

/** Puts the page's stylesheet into the document, as the built page links it; returns its removal. */
export function applyStylesheet(): () => void {
  const style = document.createElement("style");
  style.textContent = stylesheet;
  document.head.append(style);
  return () => style.remove();
}

/**
 * The values the document computes for `element`, for the properties `expected` names, so that
 * `expect(lookOf(e, want)).toEqual(want)` shows every difference at once. The test document
 * cascades by rule order only, not by specificity, and inherits only colours; the stylesheet
 * lists its resets before its classes, where both orders agree.
 */
export function lookOf(element: Element, expected: Record<string, string>): Record<string, string> {
  const computed = getComputedStyle(element);
  return Object.fromEntries(Object.keys(expected).map((property) => [property, computed.getPropertyValue(property)]));
}

export const MONOSPACE =
  "ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, Liberation Mono, Courier New, monospace";

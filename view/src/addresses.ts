import { findByName } from "./catalogue";

/** Where the bar falls back to when no site fits; compared ignoring case. */
export const FALLBACK_SITE = "google";

const fallback = findByName(FALLBACK_SITE)!;
/** Web search prefix used for any name that is not a catalogue site. */
export const FALLBACK_SEARCH_PREFIX = fallback.SearchURL;
/** The fallback site's home address. */
export const FALLBACK_HOME_URL = fallback.url;

// Texts are kept in the form they take in an address: spaces as '+', nothing
// else escaped, so they are appended to a prefix as they stand.
export const spacesToPlus = (text: string): string => text.replaceAll(" ", "+");
export const plusToSpaces = (text: string): string => text.replaceAll("+", " ");

/** The site's search address for `query`; an unknown name becomes part of a web search. */
export function searchUrlFor(siteName: string, query: string): string {
  const site = findByName(siteName);
  return site ? site.SearchURL + query : FALLBACK_SEARCH_PREFIX + siteName + query;
}

/** The site's home address; an unknown name becomes a web search for it. */
export function homeUrlFor(siteName: string): string {
  return findByName(siteName)?.url ?? FALLBACK_SEARCH_PREFIX + siteName;
}

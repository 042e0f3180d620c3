/** One site the launcher knows. Records are shared, never copied or edited. */
export interface Website {
  readonly name: string;
  /** Home address: scheme and host, nothing after the host. */
  readonly url: string;
  /** Search address prefix; the search text (spaces as '+') is appended as is. */
  readonly SearchURL: string;
  /** CSS hex colour, passed into styles unchanged. */
  readonly colorTheme: string;
}

/** Colour of every name that is not a catalogue site. */
export const NEUTRAL_COLOR = "#8D9093";

function site(name: string, url: string, SearchURL: string, colorTheme: string): Website {
  return Object.freeze({ name, url, SearchURL, colorTheme });
}

// Order matters: prefix look-ups and matcher ties both favour the earlier record
// (Twitter before Twitch), and Google first doubles as the fallback site.
export const websites: readonly Website[] = Object.freeze([
  site("Google", "https://www.google.com", "https://www.google.com/search?q=", "#FABB05"),
  site("Facebook", "https://www.facebook.com", "https://www.facebook.com/search/top/?q=", "#316FF6"),
  site("Twitter", "https://twitter.com", "https://twitter.com/search?q=", "#1da1f2"),
  site("LinkedIn", "https://www.linkedin.com", "https://www.linkedin.com/search/results/all/?keywords=", "#0077b5"),
  site("YouTube", "https://www.youtube.com", "https://www.youtube.com/results?search_query=", "#FF0000"),
  site("Instagram", "https://www.instagram.com", "https://www.instagram.com/explore/tags/", "#F70262"),
  site("Pinterest", "https://www.pinterest.com", "https://www.pinterest.com/search/pins/?q=", "#b7081b"),
  site("Twitch", "https://www.twitch.tv", "https://www.twitch.tv/", "#9670DC"),
  site("Reddit", "https://www.reddit.com", "https://www.reddit.com/search/?q=", "#F72617"),
  site("Amazon", "https://www.amazon.com", "https://www.amazon.com/s?k=", "#ff9600"),
  site("Wikipedia", "https://www.wikipedia.org", "https://en.wikipedia.org/wiki/", "#000000"),
  site("Spotify", "https://www.spotify.com", "https://open.spotify.com/search/", "#09d659"),
  site("Netflix", "https://www.netflix.com", "https://www.netflix.com/search?q=", "#de0912"),
  site("ChatGpt", "https://chatgpt.com", "https://chatgpt.com/search?q=", "#78ad9f"),
  site("Gmail", "https://mail.google.com", "https://mail.google.com/mail/u/0/#search/", "#34a853"),
  site("Github", "https://github.com", "https://github.com/search?q=", "#010409"),
  site("Monkeytype", "https://monkeytype.com", "https://monkeytype.com/", "#e2b718"),
  site("Medium", "https://medium.com", "https://medium.com/search?q=", "#292929"),
  // These five have no search page of their own: the search prefix is the home address.
  site("Notion", "https://www.notion.so", "https://www.notion.so", "#000000"),
  site("Slack", "https://slack.com", "https://slack.com", "#1da1f2"),
  site("Whatsapp", "https://web.whatsapp.com", "https://web.whatsapp.com", "#46ca57"),
  site("Discord", "https://discord.com", "https://discord.com", "#5765f2"),
  site("Zoom", "https://zoom.us", "https://zoom.us", "#298dff"),
  site("Quora", "https://www.quora.com", "https://www.quora.com/search?q=", "#ba2722"),
]);

/** The record whose name equals `text` ignoring case, if any. */
export function findByName(text: string): Website | undefined {
  const key = text.toLowerCase();
  return websites.find((w) => w.name.toLowerCase() === key);
}

/** The first record, in catalogue order, whose name begins with `text` ignoring case. */
export function findByPrefix(text: string): Website | undefined {
  const key = text.toLowerCase();
  return websites.find((w) => w.name.toLowerCase().startsWith(key));
}

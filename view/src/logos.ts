import { iconService } from "../../project.json";
import { MagnifierGlyph, SVG_NS } from "./glyphs";

/** Colour logo identifiers (icon set:icon name) by lower-case site name. */
export const LOGO_IDS: Readonly<Record<string, string>> = Object.freeze({
  google: "logos:google-icon",
  facebook: "logos:facebook",
  twitter: "logos:twitter",
  linkedin: "logos:linkedin-icon",
  youtube: "logos:youtube-icon",
  instagram: "skill-icons:instagram",
  pinterest: "logos:pinterest",
  twitch: "logos:twitch",
  reddit: "logos:reddit-icon",
  amazon: "ri:amazon-fill",
  wikipedia: "flat-color-icons:wikipedia",
  spotify: "logos:spotify-icon",
  netflix: "logos:netflix",
  chatgpt: "arcticons:openai-chatgpt",
  gmail: "logos:google-gmail",
  github: "skill-icons:github-light",
  monkeytype: "simple-icons:monkeytype",
  medium: "logos:medium-icon",
  notion: "logos:notion-icon",
  slack: "devicon:slack",
  whatsapp: "logos:whatsapp-icon",
  discord: "logos:discord-icon",
  zoom: "logos:zoom",
  quora: "logos:quora",
});

export const LOGO_CACHE_PREFIX = "lorvane.logo.";
/** Stored logos older than this many hours are dropped at start-up. */
export const LOGO_MAX_AGE_HOURS = 168;
/**
 * A logo that could not be had is not asked for again before this many
 * milliseconds: offline, every redraw of a site would otherwise send one more
 * request that fails, for as long as the bar runs.
 */
export const LOGO_RETRY_AFTER_MS = 15 * 60_000;
const MAX_BODY_LENGTH = 200_000;
const MAX_EXTENT = 10_000;
/** The service's own default when an icon set gives no size. */
const DEFAULT_EXTENT = 16;

export interface IconData {
  readonly body: string;
  readonly width: number;
  readonly height: number;
}

interface StoredLogo {
  readonly hour: number;
  readonly icon: IconData;
}

export function currentHour(nowMs: number = Date.now()): number {
  return Math.floor(nowMs / 3_600_000);
}

const isExtent = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v) && v > 0 && v <= MAX_EXTENT;

function toIconData(body: unknown, width: unknown, height: unknown): IconData | null {
  if (typeof body !== "string" || body.length === 0 || body.length > MAX_BODY_LENGTH) return null;
  if (!isExtent(width) || !isExtent(height)) return null;
  return { body, width, height };
}

/** Picks one icon out of the service's answer for a set; null for anything unexpected. */
export function parseIconSet(json: unknown, iconName: string): IconData | null {
  if (typeof json !== "object" || json === null) return null;
  const set = json as Record<string, unknown>;
  const icons = set.icons;
  if (typeof icons !== "object" || icons === null || !Object.hasOwn(icons, iconName)) return null;
  const icon = (icons as Record<string, unknown>)[iconName];
  if (typeof icon !== "object" || icon === null) return null;
  const { body, width, height } = icon as Record<string, unknown>;
  return toIconData(body, width ?? set.width ?? DEFAULT_EXTENT, height ?? set.height ?? DEFAULT_EXTENT);
}

function readStored(raw: string | null): StoredLogo | null {
  if (raw === null) return null;
  try {
    const value = JSON.parse(raw) as { hour?: unknown; icon?: { body?: unknown; width?: unknown; height?: unknown } };
    if (typeof value?.hour !== "number" || !Number.isInteger(value.hour)) return null;
    const icon = toIconData(value.icon?.body, value.icon?.width, value.icon?.height);
    return icon && { hour: value.hour, icon };
  } catch {
    return null;
  }
}

function defaultStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** Drops stored logos fetched a week or more before `nowHour`, and anything unreadable. */
export function pruneLogoCache(nowHour: number, storage: Storage | null = defaultStorage()): void {
  if (!storage) return;
  try {
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key?.startsWith(LOGO_CACHE_PREFIX)) keys.push(key);
    }
    for (const key of keys) {
      const stored = readStored(storage.getItem(key));
      if (!stored || nowHour - stored.hour >= LOGO_MAX_AGE_HOURS) storage.removeItem(key);
    }
  } catch {
    // Storage unavailable: nothing to prune.
  }
}

export interface LogoLoaderOptions {
  fetch?: typeof fetch;
  storage?: Storage | null;
  nowHour?: () => number;
  /** The clock that paces the retries of failed logos, in milliseconds. */
  nowMs?: () => number;
}

export interface LogoLoader {
  /** Stored data at once, a pending request, or null when it cannot be had (or failed lately). */
  load(id: string): IconData | null | Promise<IconData | null>;
}

export function createLogoLoader(options: LogoLoaderOptions = {}): LogoLoader {
  const pending = new Map<string, Promise<IconData | null>>();
  // When each logo that could not be had last failed.
  const failedAt = new Map<string, number>();
  const nowMs = options.nowMs ?? (() => Date.now());
  const storage = () => (options.storage !== undefined ? options.storage : defaultStorage());
  const doFetch = (url: string) => (options.fetch ?? globalThis.fetch)(url);
  const nowHour = options.nowHour ?? (() => currentHour());

  async function request(id: string): Promise<IconData | null> {
    const [set, iconName] = id.split(":") as [string, string];
    try {
      const url = `${iconService}/${encodeURIComponent(set)}.json?icons=${encodeURIComponent(iconName)}`;
      const response = await doFetch(url);
      if (!response.ok) return null;
      const icon = parseIconSet(await response.json(), iconName);
      // Markup that does not even parse is not worth a week in storage.
      if (!icon || sanitizeIcon(icon, "#000000") === null) return null;
      const entry: StoredLogo = { hour: nowHour(), icon };
      try {
        storage()?.setItem(LOGO_CACHE_PREFIX + id, JSON.stringify(entry));
      } catch {
        // Full or unavailable storage only costs a refetch next time.
      }
      return icon;
    } catch {
      return null;
    }
  }

  return {
    load(id) {
      let stored: StoredLogo | null = null;
      try {
        stored = readStored(storage()?.getItem(LOGO_CACHE_PREFIX + id) ?? null);
      } catch {
        stored = null;
      }
      if (stored) return stored.icon;
      const failed = failedAt.get(id);
      if (failed !== undefined && nowMs() - failed < LOGO_RETRY_AFTER_MS) return null;
      let inFlight = pending.get(id);
      if (!inFlight) {
        // Share one request between the redraws that ask while it runs.
        inFlight = request(id).then((icon) => {
          pending.delete(id);
          if (icon) failedAt.delete(id);
          else failedAt.set(id, nowMs());
          return icon;
        });
        pending.set(id, inFlight);
      }
      return inFlight;
    },
  };
}

const defaultLoader = createLogoLoader();

// ---------------------------------------------------------------------------
// Rendering. Remote icon bodies are never put into the page as markup: they
// are parsed in a detached document, copied element by element through a
// whitelist, and the copy is shown through an <img>, where SVG can neither
// run script nor load anything.

const ALLOWED_ELEMENTS = new Set([
  "g",
  "path",
  "circle",
  "rect",
  "ellipse",
  "line",
  "polygon",
  "polyline",
  "defs",
  "linearGradient",
  "radialGradient",
  "stop",
  "clipPath",
  "mask",
  "use",
]);

const ALLOWED_ATTRIBUTES = new Set([
  "id",
  "d",
  "cx",
  "cy",
  "r",
  "rx",
  "ry",
  "x",
  "y",
  "x1",
  "y1",
  "x2",
  "y2",
  "width",
  "height",
  "points",
  "transform",
  "opacity",
  "fill",
  "fill-opacity",
  "fill-rule",
  "stroke",
  "stroke-width",
  "stroke-opacity",
  "stroke-linecap",
  "stroke-linejoin",
  "stroke-miterlimit",
  "stroke-dasharray",
  "stroke-dashoffset",
  "clip-path",
  "clip-rule",
  "mask",
  "color",
  "offset",
  "stop-color",
  "stop-opacity",
  "gradientUnits",
  "gradientTransform",
  "spreadMethod",
  "fx",
  "fy",
  "fr",
  "clipPathUnits",
  "maskUnits",
  "maskContentUnits",
  "vector-effect",
  "style",
]);

const STYLE_PROPERTIES = new Set([
  "fill",
  "fill-opacity",
  "fill-rule",
  "stroke",
  "stroke-width",
  "stroke-opacity",
  "stroke-linecap",
  "stroke-linejoin",
  "stroke-miterlimit",
  "opacity",
  "stop-color",
  "stop-opacity",
  "clip-rule",
  "color",
  "mix-blend-mode",
  "isolation",
]);

const LOCAL_REF = /^#[A-Za-z_][\w.:-]*$/;
const SAFE_VALUE = /^[\w\s#.,%()+-]*$/;

/** Accepts a value only if every url(...) in it points inside the icon. */
function safeValue(value: string): boolean {
  // No quotes, colons, slashes or backslashes: nothing can name another document.
  if (!SAFE_VALUE.test(value)) return false;
  const refs = value.match(/url\([^)]*\)/gi) ?? [];
  return refs.every((ref) => LOCAL_REF.test(ref.slice(4, -1).trim()));
}

function safeStyle(style: string): string {
  return style
    .split(";")
    .map((decl) => {
      const colon = decl.indexOf(":");
      if (colon < 0) return "";
      const property = decl.slice(0, colon).trim().toLowerCase();
      const value = decl.slice(colon + 1).trim();
      return STYLE_PROPERTIES.has(property) && safeValue(value) ? `${property}:${value}` : "";
    })
    .filter(Boolean)
    .join(";");
}

function copyClean(source: Element, target: Element, doc: Document): void {
  for (const child of Array.from(source.children)) {
    if (child.namespaceURI !== SVG_NS || !ALLOWED_ELEMENTS.has(child.localName)) continue;
    const clean = doc.createElementNS(SVG_NS, child.localName);
    for (const attr of Array.from(child.attributes)) {
      const name = attr.localName;
      if (name === "href") {
        // Only references to the icon's own definitions (xlink or plain).
        if (LOCAL_REF.test(attr.value.trim())) clean.setAttribute("href", attr.value.trim());
        continue;
      }
      if (attr.namespaceURI !== null || !ALLOWED_ATTRIBUTES.has(name)) continue;
      if (name === "style") {
        const style = safeStyle(attr.value);
        if (style) clean.setAttribute("style", style);
      } else if (safeValue(attr.value)) {
        clean.setAttribute(name, attr.value);
      }
    }
    copyClean(child, clean, doc);
    target.append(clean);
  }
}

const COLOR = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

/**
 * A standalone SVG document for `icon`, holding only whitelisted shapes.
 * `currentColor` inside it resolves to `color`, since an image cannot inherit
 * the page's text colour. Returns null when the body is not well-formed.
 */
export function sanitizeIcon(icon: IconData, color: string): string | null {
  const parsed = new DOMParser().parseFromString(
    `<svg xmlns="${SVG_NS}" xmlns:xlink="http://www.w3.org/1999/xlink">${icon.body}</svg>`,
    "image/svg+xml",
  );
  const root = parsed.documentElement;
  if (root.localName !== "svg" || parsed.getElementsByTagName("parsererror").length > 0) return null;

  const doc = document.implementation.createDocument(SVG_NS, "svg", null);
  const svg = doc.documentElement;
  svg.setAttribute("viewBox", `0 0 ${icon.width} ${icon.height}`);
  svg.setAttribute("width", String(icon.width));
  svg.setAttribute("height", String(icon.height));
  svg.setAttribute("color", COLOR.test(color) ? color : "#000000");
  copyClean(root, svg, doc);
  return new XMLSerializer().serializeToString(doc);
}

function fill(box: HTMLElement, icon: IconData | null, size: number, color: string): void {
  const svg = icon && sanitizeIcon(icon, color);
  if (!icon || !svg) return;
  const img = document.createElement("img");
  img.alt = "";
  img.draggable = false;
  img.src = `data:image/svg+xml,${encodeURIComponent(svg)}`;
  const width = (size * icon.width) / icon.height;
  img.style.width = `${width}px`;
  img.style.height = `${size}px`;
  box.style.width = `${width}px`;
  box.replaceChildren(img);
}

/**
 * The colour logo of the site whose lower-case name is `name`, `size` pixels
 * high. Until (and unless) the logo arrives, an empty box of that height holds
 * its place. `color` is what `currentColor` in the logo becomes.
 */
export function SiteLogo(name: string, size: number, color: string, loader: LogoLoader = defaultLoader): Element {
  if (!Object.hasOwn(LOGO_IDS, name)) return MagnifierGlyph(size);
  const box = document.createElement("span");
  box.dataset.logo = name;
  box.style.display = "inline-block";
  box.style.width = `${size}px`;
  box.style.height = `${size}px`;
  const ask = () => {
    const result = loader.load(LOGO_IDS[name]!);
    if (result instanceof Promise) void result.then((icon) => fill(box, icon, size, color));
    else fill(box, result, size, color);
  };
  ask();
  askAgain.set(box, ask);
  return box;
}

const askAgain = new WeakMap<Element, () => void>();

/**
 * For a logo kept and shown again: asks once more while it is still empty (its logo could
 * not be had, or is on its way). The loader decides whether that sends a request.
 */
export function retryLogo(logo: Element): void {
  if (logo.childElementCount === 0) askAgain.get(logo)?.();
}

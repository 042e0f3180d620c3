import { beforeEach, describe, expect, it, vi } from "vitest";
import { websites } from "./catalogue";
import {
  LOGO_CACHE_PREFIX,
  LOGO_IDS,
  LOGO_RETRY_AFTER_MS,
  SiteLogo,
  createLogoLoader,
  parseIconSet,
  pruneLogoCache,
  sanitizeIcon,
  type IconData,
} from "./logos";

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function answer(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
}

const decodeDataUrl = (src: string) => {
  expect(src.startsWith("data:image/svg+xml,")).toBe(true);
  return decodeURIComponent(src.slice("data:image/svg+xml,".length));
};

beforeEach(() => localStorage.clear());

describe("logo identifiers", () => {
  it("has one for each of the 24 sites, in catalogue order", () => {
    expect(Object.keys(LOGO_IDS)).toEqual(websites.map((w) => w.name.toLowerCase()));
    for (const id of Object.values(LOGO_IDS)) expect(id).toMatch(/^[a-z-]+:[a-z-]+$/);
  });
});

describe("SiteLogo", () => {
  it("asks the icon service for the fixed identifier, stores it and draws it 24 px high", async () => {
    const fetch = vi.fn(async (_url: string) =>
      answer({
        prefix: "logos",
        icons: { "youtube-icon": { body: '<path fill="#f00" d="M0 0h256v180H0z"/>', width: 256, height: 180 } },
      }),
    );
    const loader = createLogoLoader({ fetch: fetch as unknown as typeof globalThis.fetch, nowHour: () => 480_000 });
    const box = SiteLogo("youtube", 24, "#FF0000", loader) as HTMLElement;

    // Empty but holding its place while the request runs.
    expect(box.tagName).toBe("SPAN");
    expect(box.childNodes.length).toBe(0);
    expect(box.style.height).toBe("24px");
    await settle();

    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch.mock.calls[0]![0]).toBe("https://api.iconify.design/logos.json?icons=youtube-icon");
    const img = box.querySelector("img")!;
    expect([img.style.width, img.style.height]).toEqual([`${(24 * 256) / 180}px`, "24px"]);
    expect(decodeDataUrl(img.src)).toContain('<path fill="#f00" d="M0 0h256v180H0z"/>');
    expect(JSON.parse(localStorage.getItem(LOGO_CACHE_PREFIX + "logos:youtube-icon")!)).toEqual({
      hour: 480_000,
      icon: { body: '<path fill="#f00" d="M0 0h256v180H0z"/>', width: 256, height: 180 },
    });

    // Drawn again from storage, at once and without asking the service.
    const again = SiteLogo("youtube", 24, "#FF0000", loader);
    expect(again.querySelector("img")).not.toBeNull();
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it("shares one request between redraws that ask while it runs", async () => {
    const fetch = vi.fn(async () =>
      answer({ icons: { twitch: { body: "<path d='M0 0h1v1z'/>" } }, width: 24, height: 28 }),
    );
    const loader = createLogoLoader({ fetch: fetch as unknown as typeof globalThis.fetch });
    const boxes = [SiteLogo("twitch", 24, "#9670DC", loader), SiteLogo("twitch", 24, "#9670DC", loader)];
    await settle();
    expect(fetch).toHaveBeenCalledTimes(1);
    // Sizes given for the whole set apply to icons without their own.
    for (const box of boxes)
      expect((box.querySelector("img") as HTMLImageElement).style.width).toBe(`${(24 * 24) / 28}px`);
  });

  it.each<[string, () => Promise<Response>]>([
    ["no network", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["a 404", async () => answer({}, 404)],
    ["an unknown icon", async () => answer({ icons: {} })],
    ["not JSON", async () => new Response("<html>", { status: 200 })],
    ["a body that is not text", async () => answer({ icons: { google: { body: 42 } } })],
    [
      "absurd sizes",
      async () => answer({ icons: { "google-icon": { body: "<path d='M0 0'/>", width: -1, height: 1e9 } } }),
    ],
    ["malformed markup", async () => answer({ icons: { "google-icon": { body: "<path d='M0 0'>&nbsp;" } } })],
  ])("leaves an empty box of the same height for %s", async (_label, reply) => {
    const fetch = vi.fn(reply);
    let now = 1_000_000;
    const loader = createLogoLoader({ fetch: fetch as unknown as typeof globalThis.fetch, nowMs: () => now });
    const box = SiteLogo("google", 24, "#FABB05", loader) as HTMLElement;
    await settle();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(box.childNodes.length).toBe(0);
    expect(box.style.height).toBe("24px");
    expect(Object.keys(localStorage).filter((k) => k.startsWith(LOGO_CACHE_PREFIX))).toEqual([]);
    // Redraws while the failure is fresh ask nobody, and keep the empty box.
    now += LOGO_RETRY_AFTER_MS - 1;
    const redrawn = SiteLogo("google", 24, "#FABB05", loader) as HTMLElement;
    await settle();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect([redrawn.childNodes.length, redrawn.style.height]).toEqual([0, "24px"]);
    // Once the pause is over the next draw tries again.
    now += 1;
    SiteLogo("google", 24, "#FABB05", loader);
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it("draws a logo that failed once the service answers again, and then asks no more", async () => {
    let online = false;
    const fetch = vi.fn(async () => {
      if (!online) throw new TypeError("Failed to fetch");
      return answer({ icons: { "google-icon": { body: "<path d='M0 0h1v1z'/>", width: 1, height: 1 } } });
    });
    let now = 0;
    const loader = createLogoLoader({ fetch: fetch as unknown as typeof globalThis.fetch, nowMs: () => now });
    SiteLogo("google", 24, "#FABB05", loader);
    await settle();
    online = true;
    now += LOGO_RETRY_AFTER_MS;
    const box = SiteLogo("google", 24, "#FABB05", loader);
    await settle();
    expect(box.querySelector("img")).not.toBeNull();
    SiteLogo("google", 24, "#FABB05", loader);
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it.each(["chatgpt-x", "Google", "constructor", "__proto__", "https://evil/"])(
    "draws the magnifier for %j and asks nobody",
    (name) => {
      const fetch = vi.fn();
      const logo = SiteLogo(name, 24, "#8D9093", createLogoLoader({ fetch }));
      expect(logo.getAttribute("data-glyph")).toBe("magnifier");
      expect(logo.getAttribute("width")).toBe("24");
      expect(fetch).not.toHaveBeenCalled();
    },
  );
});

describe("stored logos", () => {
  const icon: IconData = { body: "<path d='M0 0h1v1z'/>", width: 24, height: 24 };
  const store = (id: string, hour: number) =>
    localStorage.setItem(LOGO_CACHE_PREFIX + id, JSON.stringify({ hour, icon }));

  it("drops entries 168 or more hours old and unreadable ones, and nothing else", () => {
    const now = 500_000;
    store("logos:google-icon", now);
    store("logos:facebook", now - 167);
    store("logos:twitter", now - 168);
    store("logos:reddit-icon", now - 1000);
    localStorage.setItem(LOGO_CACHE_PREFIX + "logos:zoom", "{not json");
    localStorage.setItem(LOGO_CACHE_PREFIX + "logos:quora", JSON.stringify({ hour: "soon", icon }));
    localStorage.setItem("someone-else", "kept");

    pruneLogoCache(now);

    expect(Object.keys(localStorage).sort()).toEqual(
      [LOGO_CACHE_PREFIX + "logos:facebook", LOGO_CACHE_PREFIX + "logos:google-icon", "someone-else"].sort(),
    );
  });

  it("renders a stored entry without fetching", () => {
    store("logos:google-icon", 1);
    const fetch = vi.fn();
    const box = SiteLogo("google", 24, "#FABB05", createLogoLoader({ fetch }));
    expect(box.querySelector("img")).not.toBeNull();
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe("icon rendering", () => {
  const render = (body: string, color = "#FF0000") => sanitizeIcon({ body, width: 24, height: 24 }, color)!;

  it("keeps shapes, gradients and local references", () => {
    const svg = render(
      '<defs><linearGradient id="a" x1="0" x2="1"><stop offset="0" stop-color="#f00"/></linearGradient>' +
        '<clipPath id="c"><rect width="24" height="24" rx="4"/></clipPath></defs>' +
        '<g clip-path="url(#c)"><path fill="url(#a)" d="M0 0h24v24H0z" style="fill-opacity:.5"/>' +
        '<use xlink:href="#a"/><circle cx="12" cy="12" r="4" fill="currentColor"/></g>',
    );
    const doc = new DOMParser().parseFromString(svg, "image/svg+xml").documentElement;
    expect(doc.getAttribute("viewBox")).toBe("0 0 24 24");
    // currentColor in an image resolves against the icon's own root colour.
    expect(doc.getAttribute("color")).toBe("#FF0000");
    expect(doc.querySelector("linearGradient stop")!.getAttribute("stop-color")).toBe("#f00");
    expect(doc.querySelector("g")!.getAttribute("clip-path")).toBe("url(#c)");
    expect(doc.querySelector("path")!.getAttribute("fill")).toBe("url(#a)");
    expect(doc.querySelector("path")!.getAttribute("style")).toBe("fill-opacity:.5");
    expect(doc.querySelector("use")!.getAttribute("href")).toBe("#a");
    expect(doc.querySelector("circle")!.getAttribute("fill")).toBe("currentColor");
  });

  it("lets nothing hostile through", () => {
    const hostile =
      "<script>alert(1)</script>" +
      '<path d="M0 0h1v1z" onload="alert(2)" onclick="alert(3)" fill="url(https://evil/x.svg#a)"/>' +
      '<foreignObject><div xmlns="http://www.w3.org/1999/xhtml"><img src="x" onerror="alert(4)"/></div></foreignObject>' +
      '<use href="https://evil/sprite.svg#icon"/><use xlink:href="javascript:alert(5)"/>' +
      '<image href="https://evil/track.png"/><a href="https://evil/"><circle r="3"/></a>' +
      "<style>path{fill:url(https://evil/)}</style>" +
      '<rect width="1" height="1" style="fill:url(https://evil/);behavior:url(x.htc);stroke:red"/>';
    const svg = render(hostile, 'red" onload="alert(6)');

    expect(svg).not.toMatch(
      /script|alert|evil|foreignObject|<image|<a |<style|onload|onclick|onerror|javascript|behavior/i,
    );
    const doc = new DOMParser().parseFromString(svg, "image/svg+xml").documentElement;
    expect([...doc.querySelectorAll("*")].map((el) => el.localName)).toEqual(["path", "use", "use", "rect"]);
    expect(doc.querySelector("path")!.getAttributeNames()).toEqual(["d"]);
    for (const use of doc.querySelectorAll("use")) expect(use.getAttributeNames()).toEqual([]);
    expect(doc.querySelector("rect")!.getAttribute("style")).toBe("stroke:red");
    // A colour that is not a plain hex colour never reaches the markup.
    expect(doc.getAttribute("color")).toBe("#000000");

    // And in the page it is only ever an image with a data address.
    const fetch = async () => answer({ icons: { "google-icon": { body: hostile, width: 24, height: 24 } } });
    const box = SiteLogo(
      "google",
      24,
      "#FABB05",
      createLogoLoader({ fetch: fetch as unknown as typeof globalThis.fetch }),
    );
    return settle().then(() => {
      expect(box.children.length).toBe(1);
      expect(box.firstElementChild!.tagName).toBe("IMG");
      expect(box.querySelectorAll("script, foreignObject, image, use, path").length).toBe(0);
      expect(decodeDataUrl((box.firstElementChild as HTMLImageElement).src)).not.toMatch(/evil|alert|script/);
    });
  });

  it("reads the service's answer defensively", () => {
    expect(parseIconSet({ icons: { a: { body: "<g/>", width: 10, height: 20 } } }, "a")).toEqual({
      body: "<g/>",
      width: 10,
      height: 20,
    });
    expect(parseIconSet({ icons: { a: { body: "<g/>" } } }, "a")).toEqual({ body: "<g/>", width: 16, height: 16 });
    expect(parseIconSet({ icons: { a: { body: "<g/>" } } }, "toString")).toBeNull();
    expect(parseIconSet(null, "a")).toBeNull();
    expect(parseIconSet({ icons: "a" }, "a")).toBeNull();
  });
});

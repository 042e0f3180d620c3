import "./styles.css";
import { currentHour, pruneLogoCache } from "./logos";

// Placeholder page until the real bar lands: a transparent 1920x100 window
// holding one dark, rounded 1152x80 strip.

// Logos fetched a week ago or more are fetched afresh when next needed.
pruneLogoCache(currentHour());

const root = document.getElementById("root");
if (root) {
  const frame = document.createElement("div");
  frame.style.cssText =
    "width:100vw;height:100vh;box-sizing:border-box;padding:10px 384px;background:transparent";
  const strip = document.createElement("div");
  strip.style.cssText =
    "width:1152px;height:80px;margin:0 auto;border-radius:12px;background-color:#0b1215f2";
  frame.append(strip);
  root.replaceChildren(frame);
}
document.documentElement.dataset.ready = "1";

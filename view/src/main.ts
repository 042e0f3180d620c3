import "./styles.css";
import { currentHour, pruneLogoCache } from "./logos";
import { RootView } from "./root-view";
import { launcherStore } from "./store";

// Logos fetched a week ago or more are fetched afresh when next needed.
pruneLogoCache(currentHour());

const root = document.getElementById("root");
if (root) RootView(root, launcherStore);

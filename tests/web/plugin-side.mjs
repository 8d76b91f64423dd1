// The plug-in side of the page protocol, scripted: launches Debian's Chromium
// through playwright-core, loads the built page, speaks the plug-in's page calls
// and records every message the page posts through IPlugSendMsg.
import { createRequire } from "node:module";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const requireFromWeb = createRequire(new URL("../../ui/web/package.json", import.meta.url));
const { chromium } = requireFromWeb("playwright-core");

export const REPO_ROOT = fileURLToPath(new URL("../../", import.meta.url));
export const PAGE_FILE = process.env.T510_PAGE ?? join(REPO_ROOT, "build/web/page.html");
export const SCREENSHOT_DIR = join(REPO_ROOT, "build/web-screenshots");

export const CHROMIUM_ARGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--disable-quic",
];

// A screen tall enough that the page does not ask for the small-screen size.
export const TALL_SCREEN = { width: 1920, height: 1080 };

// How long a test waits for what it looks for, Playwright's own waits
// included: long enough for a loaded machine, where a core may stall for
// more than half a minute; nothing here measures speed.
export const PATIENCE_MS = 120000;

export async function launchBrowser({ viewport = { width: 800, height: 600 }, screen = TALL_SCREEN, colorScheme = "light" } = {}) {
  const userDataDir = await mkdtemp(join(tmpdir(), "t510-chromium-"));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_ARGS,
    viewport,
    screen,
    colorScheme,
  });
  context.setDefaultTimeout(PATIENCE_MS);
  return {
    context,
    async close() {
      await context.close();
      await rm(userDataDir, { recursive: true, force: true });
    },
  };
}

// The parameter table as the plug-in describes it: index order, plain values.
export const PARAMS = [
  { name: "threshold", type: "float", min: -60, max: 0, default: 0, step: 0.1, label: "dB" },
  { name: "ratio", type: "float", min: 1, max: 20, default: 1, step: 0.1, label: "" },
  { name: "out gain", type: "float", min: -20, max: 20, default: 0, step: 0.1, label: "dB" },
  { name: "comp. in", type: "bool", min: 0, max: 1, default: 1, step: 1, label: "" },
  { name: "analog", type: "bool", min: 0, max: 1, default: 1, step: 1, label: "" },
  { name: "hiss", type: "bool", min: 0, max: 1, default: 1, step: 1, label: "" },
  { name: "target GR", type: "float", min: -20, max: 0, default: -5, step: 0.5, label: "dB" },
  { name: "auto GR", type: "bool", min: 0, max: 1, default: 0, step: 1, label: "" },
  { name: "input trim", type: "float", min: -30, max: 15, default: 0, step: 0.1, label: "dB" },
  { name: "output trim", type: "float", min: -30, max: 15, default: 0, step: 0.1, label: "dB" },
  { name: "link I/O", type: "bool", min: 0, max: 1, default: 0, step: 1, label: "" },
  { name: "makeup gain", type: "bool", min: 0, max: 1, default: 0, step: 1, label: "" },
  { name: "auto gain", type: "bool", min: 0, max: 1, default: 0, step: 1, label: "" },
  { name: "auto gain target", type: "enum", min: 0, max: 3, default: 0, step: 1, label: "" },
  { name: "Bypass", type: "bool", min: 0, max: 1, default: 0, step: 1, label: "" },
  { name: "oversampling", type: "enum", min: 0, max: 3, default: 0, step: 1, label: "" },
  { name: "Dry/Wet", type: "float", min: 0, max: 100, default: 100, step: 1, label: "%" },
];

export const toNormalized = (index, plain) => (plain - PARAMS[index].min) / (PARAMS[index].max - PARAMS[index].min);
export const toPlain = (index, normalised) => PARAMS[index].min + normalised * (PARAMS[index].max - PARAMS[index].min);
export const DEFAULT_VALUES = PARAMS.map((p, index) => toNormalized(index, p.default));

export const DEFAULT_INFO = {
  buildDate: "Dec 12 2026",
  copyright: "Copyright 2026 Tavrel",
  dark: 0,
  factoryPresets: ["Empty"],
  height: 600,
  manufacturer: "Tavrel",
  name: "TavrelT510",
  trackname: "",
  version: "1.0.0",
  width: 800,
};

// printf's %f
const fixed = (value) => value.toFixed(6);

export function parameterDescription(index) {
  const p = PARAMS[index];
  return "{" + `"id":${index}, ` + `"name":"${p.name}", ` + `"type":"${p.type}", `
    + `"min":${fixed(p.min)}, ` + `"max":${fixed(p.max)}, ` + `"default":${fixed(p.default)}, `
    + `"step":${fixed(p.step)}, ` + `"rate":"control",` + `"displayType":0,` + `"label":"${p.label}"` + "}";
}

// JSON with keys in sorted order, as the plug-in's JSON library writes it.
export function sortedJson(value) {
  if (Array.isArray(value)) {
    return "[" + value.map(sortedJson).join(",") + "]";
  }
  if (value && typeof value === "object") {
    return "{" + Object.keys(value).sort().map((key) => JSON.stringify(key) + ":" + sortedJson(value[key])).join(",") + "}";
  }
  return JSON.stringify(value);
}

function payload(bytes) {
  const base64 = bytes.toString("base64");
  return { base64, size: 4 * Math.ceil(bytes.length / 3) + 1 };
}

export const call = {
  SPVFD: (index, value) => `SPVFD(${index}, ${fixed(value)})`,
  SCVFD: (tag, value) => `SCVFD(${tag}, ${fixed(value)})`,
  SCMFD: (ctrlTag, msgTag, text) => {
    const { base64, size } = payload(Buffer.from(text, "utf8"));
    return `SCMFD(${ctrlTag}, ${msgTag}, ${size}, "${base64}")`;
  },
  SAMFD: (msgTag, text) => {
    const { base64, size } = payload(Buffer.from(text, "utf8"));
    return `SAMFD(${msgTag}, ${size}, "${base64}")`;
  },
};

// What the page posts for an arbitrary message: the base64 of the text's UTF-8 bytes.
export const samfui = (msgTag, text) => ({
  msg: "SAMFUI", msgTag, ctrlTag: -1, data: Buffer.from(text, "utf8").toString("base64"),
});
export const spvfui = (paramIdx, value) => ({ msg: "SPVFUI", paramIdx, value });

export class PluginSide {
  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on("pageerror", (error) => this.errors.push(error));
  }

  // The page as the web view shows it; `bridge` false leaves IPlugSendMsg undefined.
  static async open(context, { bridge = true, pageFile = PAGE_FILE } = {}) {
    const page = await context.newPage();
    if (bridge) {
      await page.addInitScript({
        content: "window.__posted = []; window.IPlugSendMsg = function (m) { window.__posted.push(JSON.stringify(m)); };",
      });
    }
    await page.addInitScript({
      content: "window.__setups = 0; window.addEventListener('ControlSetup', () => window.__setups++);",
    });
    const side = new PluginSide(page);
    await page.goto(pathToFileURL(pageFile).href);
    return side;
  }

  async send(...texts) {
    for (const text of texts) {
      await this.page.evaluate(text);
    }
  }

  async sendDescriptions() {
    await this.send(...PARAMS.map((p, index) => call.SCMFD(index, -1, parameterDescription(index))));
  }

  async sendValues(values) {
    await this.send(...values.map((value, index) => call.SPVFD(index, value)));
  }

  async sendInfo(info) {
    await this.send(call.SAMFD(-2, sortedJson(info)));
  }

  async sendPresetList(names) {
    await this.send(call.SAMFD(200, sortedJson(names)));
  }

  // The plug-in's page-load sequence: descriptions, values, information, presets.
  async load({ values = DEFAULT_VALUES, info = DEFAULT_INFO, presets = [] } = {}) {
    await this.sendDescriptions();
    await this.sendValues(values);
    await this.sendInfo(info);
    await this.sendPresetList(presets);
  }

  // The posted messages as raw JSON texts.
  async postedTexts() {
    return this.page.evaluate(() => window.__posted ?? null);
  }

  async posted() {
    const texts = await this.postedTexts();
    return texts && texts.map((text) => JSON.parse(text));
  }

  // The messages posted since the last call.
  async takePosted() {
    const texts = await this.page.evaluate(() => window.__posted.splice(0));
    return texts.map((text) => JSON.parse(text));
  }

  async close() {
    await this.page.close();
  }
}

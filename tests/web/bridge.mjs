// The real plug-in behind the page: runs tools/bridge, which plays the
// platform web view for one plug-in instance, and shows what it sends in a
// Chromium page. The bridge's lines become init scripts, the loaded document,
// evaluated page calls and viewport sizes; what the page posts through
// IPlugSendMsg goes back to the bridge as one line per message.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { pathToFileURL } from "node:url";
import { PATIENCE_MS, REPO_ROOT, TALL_SCREEN } from "./plugin-side.mjs";

export const BRIDGE = process.env.T510_BRIDGE ?? join(REPO_ROOT, "build/tools/bridge/tavrel_bridge");

// A settings folder of its own for a test: the data home that the plug-in's
// settings folder lives in.
export async function makeDataHome() {
  const dir = await mkdtemp(join(tmpdir(), "t510-e2e-"));
  return { dir, settings: join(dir, "TavrelT510"), remove: () => rm(dir, { recursive: true, force: true }) };
}

// The web-message channel the framework's IPlugSendMsg posts to.
const CHANNEL_SCRIPT = "window.chrome = window.chrome || {};"
  + "window.chrome.webview = { postMessage: (m) => window.__bridgePost(JSON.stringify(m)) };";

export class BridgedEditor {
  constructor(page, child, pageFile, devTools, screen) {
    this.page = page;
    this.child = child;
    this.pageFile = pageFile;
    this.devTools = devTools;
    this.screen = screen;
    this.calls = [];
    this.posted = [];
    this.errors = [];
    this.stateWaiters = [];
    this.loaded = new Promise((resolve) => { this.markLoaded = resolve; });
    this.queue = Promise.resolve();
    page.on("pageerror", (error) => this.errors.push(error));
  }

  // `screen` is the display the page sees, a desktop's by default.
  static async open(context, dataHome, { screen = TALL_SCREEN } = {}) {
    if (!existsSync(BRIDGE)) {
      throw new Error(`${BRIDGE} is missing: build the project (scripts/build) first`);
    }
    const child = spawn(BRIDGE, [], { env: { ...process.env, XDG_DATA_HOME: dataHome.dir }, stdio: ["pipe", "pipe", "inherit"] });
    const page = await context.newPage();
    const devTools = await context.newCDPSession(page);
    const editor = new BridgedEditor(page, child, join(dataHome.dir, "page.html"), devTools, screen);
    await page.exposeFunction("__bridgePost", (json) => {
      editor.posted.push(JSON.parse(json));
      editor.send(`message ${json}`);
    });
    await page.addInitScript({ content: CHANNEL_SCRIPT });
    createInterface({ input: child.stdout, crlfDelay: Infinity })
      .on("line", (line) => { editor.queue = editor.queue.then(() => editor.handle(line)); });
    let patience;
    const givenUp = new Promise((resolve, reject) => {
      patience = setTimeout(() => reject(new Error(`the bridge sent no page within ${PATIENCE_MS} ms`)), PATIENCE_MS);
    });
    try {
      await Promise.race([editor.loaded, givenUp]);
    } catch (error) {
      child.kill();
      await page.close();
      throw error;
    } finally {
      clearTimeout(patience);
    }
    return editor;
  }

  send(line) {
    this.child.stdin.write(`${line}\n`);
  }

  // Lines are handled one after the other, in the order the bridge wrote them.
  async handle(line) {
    const blank = line.indexOf(" ");
    const [word, argument] = [line.slice(0, blank), line.slice(blank + 1)];
    if (word === "script") {
      // Playwright runs an init script inside a function; an indirect eval
      // gives the script the global scope that the web view gives it.
      await this.page.addInitScript({ content: `(0, eval)(${argument});` });
    } else if (word === "html") {
      await writeFile(this.pageFile, JSON.parse(argument));
      await this.page.goto(pathToFileURL(this.pageFile).href);
      this.send("navigated ok");
      this.markLoaded();
    } else if (word === "eval") {
      const call = JSON.parse(argument);
      this.calls.push(call);
      // Fire and forget, as the web view does: a call the page cannot run fails there.
      await this.page.evaluate(call).catch(() => {});
    } else if (word === "bounds") {
      const [, , width, height] = argument.split(" ").map(Number);
      // Playwright's viewport call also makes the screen the viewport's size,
      // which would set off the page's small-screen rule on every opening; the
      // screen is given back its own size right after.
      await this.page.setViewportSize({ width, height });
      await this.devTools.send("Emulation.setDeviceMetricsOverride", {
        width, height, deviceScaleFactor: 1, mobile: false,
        screenWidth: this.screen.width, screenHeight: this.screen.height,
        screenOrientation: { angle: 0, type: "landscapePrimary" },
      });
    } else if (word === "state") {
      this.stateWaiters.shift()(JSON.parse(argument));
    }
  }

  // What the instance itself holds: plain parameter values, the compressor's
  // threshold, the editor size and the UI mode.
  state() {
    return new Promise((resolve) => {
      this.stateWaiters.push(resolve);
      this.send("state");
    });
  }

  async waitForState(predicate, what, timeout = PATIENCE_MS) {
    const end = Date.now() + timeout;
    for (;;) {
      const state = await this.state();
      if (predicate(state)) return state;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(state)}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // Resolves once `count` calls starting with `prefix` have been evaluated in
  // the page.
  async waitForCalls(prefix, count = 1, timeout = PATIENCE_MS) {
    const end = Date.now() + timeout;
    while (this.calls.filter((call) => call.startsWith(prefix)).length < count) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${count} x ${prefix}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    await this.queue;
  }

  async close() {
    const exited = this.child.exitCode !== null || new Promise((resolve) => this.child.once("exit", resolve));
    this.child.stdin.end();
    await exited;
    await this.page.close();
  }
}

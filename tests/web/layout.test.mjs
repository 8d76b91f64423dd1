// Resizing, the small-screen rule, the layouts by aspect ratio, and screenshots
// kept as artefacts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { launchBrowser, PluginSide, DEFAULT_INFO, SCREENSHOT_DIR } from "./plugin-side.mjs";

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const resizeRequests = (posted) => posted
  .filter((m) => m.msg === "SAMFUI" && m.msgTag === -99)
  .map((m) => JSON.parse(Buffer.from(m.data, "base64").toString("latin1")));

test("dragging the corner handle requests sizes in the set-up proportions, between half and twice the set-up width", async () => {
  const side = await PluginSide.open(browser.context);
  await side.load();
  await side.page.mouse.move(790, 590);
  await side.page.mouse.down();
  // The editor grows with the drag, so the page gets room for the far positions.
  await side.page.setViewportSize({ width: 2000, height: 1500 });
  for (const x of [700, 100, 1000, 1900]) {
    await side.page.mouse.move(x, 500);
  }
  await side.page.mouse.up();
  await side.page.mouse.move(600, 400);
  assert.deepEqual(resizeRequests(await side.posted()), [
    { x: 700, y: 525 }, { x: 400, y: 300 }, { x: 1000, y: 750 }, { x: 1600, y: 1200 },
  ]);
  await side.close();
});

test("on a screen less than 900 high the page asks for 800 by 600 at set-up", async () => {
  for (const [height, expected] of [[899, [{ x: 800, y: 600 }]], [900, []]]) {
    const small = await launchBrowser({ screen: { width: 1440, height } });
    const side = await PluginSide.open(small.context);
    await side.load();
    const posted = await side.posted();
    assert.deepEqual(resizeRequests(posted), expected, `screen height ${height}`);
    if (expected.length) {
      assert.equal(posted[0].data, Buffer.from('{"x":800,"y":600}').toString("base64"));
    }
    await small.close();
  }
});

// Whether the front panel, the controls pane and the pills show, and whether the
// front panel is tightened (no vertical padding).
const visible = (side) => side.page.evaluate(() => [
  ...["filters-view", "controls-view", "ui-tabs"].map((id) => getComputedStyle(document.getElementById(id)).display !== "none"),
  getComputedStyle(document.getElementById("filters-view")).paddingTop === "0px",
]);

test("layouts: both panes up to 16:10, one pane with pills beyond it", async () => {
  const layouts = [
    { width: 800, height: 600, shown: [true, true, false, false] },
    { width: 1280, height: 800, shown: [true, true, false, true] },
    { width: 1280, height: 720, shown: [true, false, true, true], afterControls: [false, true, true] },
  ];
  for (const { width, height, shown, afterControls } of layouts) {
    const side = await PluginSide.open(browser.context);
    await side.page.setViewportSize({ width, height });
    await side.load();
    assert.deepEqual(await visible(side), shown, `${width}x${height}`);
    if (afterControls) {
      await side.page.click("#ui-tabs .nav-link[aria-controls=controls-view]");
      await side.page.waitForFunction(() => !document.getElementById("filters-view").classList.contains("active"));
      assert.deepEqual((await visible(side)).slice(0, 3), afterControls, `${width}x${height} on Controls`);
    }
    await side.close();
  }
});

test("screenshots of both themes at 800 by 600 and of the wide layout", async () => {
  await mkdir(SCREENSHOT_DIR, { recursive: true });
  const shots = [
    { file: "page-800x600-light.png", width: 800, height: 600, dark: 1 },
    { file: "page-800x600-dark.png", width: 800, height: 600, dark: 2 },
    { file: "page-1280x720.png", width: 1280, height: 720, dark: 1 },
  ];
  for (const { file, width, height, dark } of shots) {
    const side = await PluginSide.open(browser.context);
    await side.page.setViewportSize({ width, height });
    await side.load({ info: { ...DEFAULT_INFO, dark } });
    await side.page.evaluate(() => document.fonts.ready);
    await side.page.screenshot({ path: join(SCREENSHOT_DIR, file) });
    assert.deepEqual(side.errors, []);
    await side.close();
  }
});

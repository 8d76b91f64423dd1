// Edits on the page's controls and the SPVFUI messages they post.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, PluginSide, PARAMS, DEFAULT_VALUES, spvfui, call, toNormalized, toPlain } from "./plugin-side.mjs";

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// Continuous parameters in mid-range, on values that survive the six decimals
// of the page call exactly.
const MID_VALUES = DEFAULT_VALUES.map((value, index) => ([0, 1, 2, 6, 8, 9, 16].includes(index) ? 0.5 : value));

async function loadedPage() {
  const side = await PluginSide.open(browser.context);
  await side.load({ values: MID_VALUES });
  return side;
}

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-9, `${what}: ${actual} != ${expected}`);

// Drags straight up over the element's whole height, in several moves. Mouse
// events carry whole pixels, so the drag covers the height rounded; the share of
// the height actually covered is returned.
async function dragUp(side, id, { shift = false } = {}) {
  const box = await side.page.locator(`#${id}`).boundingBox();
  const height = await side.page.evaluate((target) => parseFloat(getComputedStyle(document.getElementById(target)).height), id);
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  if (shift) await side.page.keyboard.down("Shift");
  await side.page.mouse.move(x, y);
  await side.page.mouse.down();
  await side.page.mouse.move(x, y - Math.round(height), { steps: 5 });
  await side.page.mouse.up();
  if (shift) await side.page.keyboard.up("Shift");
  return Math.round(height) / height;
}

const DRAGS = [
  // knobs move a quarter of the range per height, number boxes an eighth; Shift divides by four
  { id: "threshold", index: 0, shift: false, moved: 1 / 4 },
  { id: "threshold", index: 0, shift: true, moved: 1 / 16 },
  { id: "compression", index: 1, shift: false, moved: 1 / 4 },
  { id: "in-trim", index: 8, shift: false, moved: 1 / 8, box: true },
  { id: "dry-wet", index: 16, shift: true, moved: 1 / 32, box: true },
];

for (const drag of DRAGS) {
  test(`dragging ${drag.id}${drag.shift ? " with Shift" : ""} over its height moves it by ${drag.moved} of its range`, async () => {
    const side = await loadedPage();
    const share = await dragUp(side, drag.id, { shift: drag.shift });
    const posted = await side.posted();
    assert.ok(posted.length >= 2);
    assert.ok(posted.every((m) => m.msg === "SPVFUI" && m.paramIdx === drag.index && Object.keys(m).join() === "msg,paramIdx,value"));
    const dragged = 0.5 + drag.moved * share;
    if (drag.box) {
      // The release leaves the box, which takes its own text, rounded to the step.
      const { step } = PARAMS[drag.index];
      near(posted.at(-2).value, dragged, "dragged value");
      near(posted.at(-1).value, toNormalized(drag.index, Math.round(toPlain(drag.index, dragged) / step) * step), "settled value");
    } else {
      near(posted.at(-1).value, dragged, "last value");
    }
    assert.equal(await side.page.evaluate((id) => document.getElementById(id).classList.contains("captured-control"), drag.id), false);
    await side.close();
  });
}

test("Shift held through key repeats still divides the rate by four, and releasing it restores the rate", async () => {
  const side = await loadedPage();
  await side.page.keyboard.down("Shift");
  await side.page.keyboard.down("Shift");
  await side.page.keyboard.up("Shift");
  await dragUp(side, "threshold", { shift: true });
  await dragUp(side, "threshold");
  const posted = await side.posted();
  near(posted.at(-1).value, 0.5 + 1 / 16 + 1 / 4, "after both drags");
  await side.close();
});

const TYPED = [
  { box: "threshold-val", text: "-12.5", message: spvfui(0, 47.5 / 60) },
  { box: "threshold-val", text: "", message: spvfui(0, 1) },
  { box: "threshold-val", text: "-100", message: spvfui(0, 0) },
  { box: "compression-val", text: "", message: spvfui(1, 0) },
  { box: "outputgain-val", text: "10", message: spvfui(2, 0.75) },
  { box: "in-trim", text: "6", message: spvfui(8, 0.8) },
  { box: "dry-wet", text: "", message: spvfui(16, 0) },
];

test("typing into a value box and pressing Enter posts the typed value once; an empty box means plain 0", async () => {
  for (const typed of TYPED) {
    const side = await loadedPage();
    await side.page.click(`#${typed.box}`);
    await side.page.keyboard.press("Backspace");
    if (typed.text) await side.page.keyboard.type(typed.text);
    await side.page.keyboard.press("Enter");
    assert.deepEqual(await side.posted(), [typed.message], `${typed.box} "${typed.text}"`);
    assert.notEqual(await side.page.evaluate(() => document.activeElement.id), typed.box, "Enter leaves the box");
    await side.close();
  }
});

test("double-clicking sets the default; on a switch its two clicks toggle it first", async () => {
  const cases = [
    { id: "threshold", messages: [spvfui(0, 1)] },
    { id: "gr-target", messages: [spvfui(6, 0.75)] },
    { id: "analog", messages: [spvfui(4, 0), spvfui(4, 1)] },
    { id: "bypass", values: { 14: 1 }, messages: [spvfui(14, 0), spvfui(14, 1), spvfui(14, 0)] },
  ];
  for (const { id, values = {}, messages } of cases) {
    const side = await PluginSide.open(browser.context);
    await side.load({ values: MID_VALUES.map((value, index) => values[index] ?? value) });
    await side.page.dblclick(`#${id}`);
    assert.deepEqual(await side.posted(), messages, id);
    await side.close();
  }
});

test("switch clicks toggle and post the new value; select changes post the chosen value", async () => {
  const side = await loadedPage();
  const switches = [["power", "label[for=power].btn", 3, 0], ["link-io", "#link-io", 10, 1], ["autotrim", "#autotrim", 12, 1],
    ["auto-thr", "#auto-thr", 7, 1], ["bypass", "#bypass", 14, 1], ["analog", "#analog", 4, 0], ["hiss", "#hiss", 5, 0],
    ["automakeup", "#automakeup", 11, 1]];
  for (const [id, target, index, toggled] of switches) {
    await side.page.click(target);
    assert.deepEqual(await side.takePosted(), [spvfui(index, toggled)], id);
    assert.equal(await side.page.evaluate((el) => document.getElementById(el).checked, id), toggled === 1, id);
  }
  await side.page.selectOption("#trimtarget", "2");
  await side.page.selectOption("#oversample", "3");
  assert.deepEqual(await side.takePosted(), [spvfui(13, 2 / 3), spvfui(15, 1)]);
  await side.close();
});

test("values from the plug-in are drawn without being posted back", async () => {
  const side = await loadedPage();
  await side.sendValues(MID_VALUES);
  await side.sendValues(MID_VALUES.map((value) => 1 - value));
  assert.deepEqual(await side.posted(), []);
  assert.equal(await side.page.evaluate(() => document.getElementById("power").checked), false);

  // typing goes on undisturbed while the plug-in moves a select
  await side.page.click("#in-trim");
  await side.page.keyboard.type("3");
  await side.send(call.SPVFD(15, 1 / 3));
  assert.deepEqual(await side.page.evaluate(() => [document.activeElement.id, document.getElementById("oversample").value]),
    ["in-trim", "1"]);
  assert.deepEqual(await side.posted(), []);
  await side.close();
});

test("a value from the plug-in during a drag leaves the dragged control alone until the release", async () => {
  const side = await loadedPage();
  const box = await side.page.locator("#threshold").boundingBox();
  await side.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await side.page.mouse.down();
  await side.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 10);
  const during = await side.page.evaluate(() => GetControlById("threshold").getValue());
  await side.send(call.SPVFD(0, 0.1));
  assert.equal(await side.page.evaluate(() => GetControlById("threshold").getValue()), during);
  await side.page.mouse.up();
  await side.send(call.SPVFD(0, 0.1));
  assert.deepEqual(await side.page.evaluate(() => [GetControlById("threshold").getValue(), document.getElementById("threshold-val").value]),
    [0.1, "-54"]);
  await side.close();
});

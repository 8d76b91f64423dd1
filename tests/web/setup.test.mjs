// Set-up of the page from the plug-in's page-load sequence, and the page on its
// own, outside the plug-in's web view.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, PluginSide, parameterDescription, call } from "./plugin-side.mjs";

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const CONTROL_IDS = ["threshold", "compression", "outputgain", "power", "in-trim", "out-trim", "link-io",
  "trimtarget", "autotrim", "gr-target", "auto-thr", "dry-wet", "oversample", "bypass", "analog", "hiss", "automakeup"];

// Normalised values away from the defaults, and how each control must show them.
const VALUES = [
  [0, 0.5, { knob: "threshold", angle: 0, box: "-30" }],
  [1, 0.25, { knob: "compression", angle: -67.5, box: "5.8" }],
  [2, 0.123, { knob: "outputgain", angle: -101.79, box: "-15.1" }],
  [3, 0, { checked: "power", is: false }],
  [4, 1, { checked: "analog", is: true }],
  [5, 0, { checked: "hiss", is: false }],
  [6, 0.5, { box: "gr-target", is: "-10" }],
  [7, 1, { checked: "auto-thr", is: true }],
  [8, 0.5, { box: "in-trim", is: "-7.5" }],
  [9, 0.1, { box: "out-trim", is: "-25.5" }],
  [10, 1, { checked: "link-io", is: true }],
  [11, 1, { checked: "automakeup", is: true }],
  [12, 1, { checked: "autotrim", is: true }],
  [13, 1 / 3, { select: "trimtarget", is: "1" }],
  [14, 1, { checked: "bypass", is: true }],
  [15, 2 / 3, { select: "oversample", is: "2" }],
  [16, 0.997, { box: "dry-wet", is: "100" }],
];

test("the page-load sequence builds 18 controls once, binds each to its description and draws the values", async () => {
  const side = await PluginSide.open(browser.context);
  const requests = [];
  side.page.on("request", (request) => requests.push(request.url()));
  assert.equal(await side.page.evaluate(() => document.compatMode), "BackCompat");
  assert.deepEqual(await side.page.evaluate(() => document.getElementById("in-trim").value), "");

  await side.load({ values: VALUES.map(([, value]) => value) });

  const state = await side.page.evaluate(() => ({
    setups: window.__setups,
    classes: controls.map((control) => control.constructor.name),
    ids: controls.map((control) => control.getDomElement().id),
    indices: controls.map((control) => control.getParamIdx()),
    descriptions: controls.slice(1).map((control) => control._paramData),
    stored: parameters.length,
  }));
  assert.equal(state.setups, 1);
  assert.equal(state.classes[0], "iNeedleVUMeter");
  assert.deepEqual(state.ids, ["vumeter", ...CONTROL_IDS]);
  assert.equal(state.stored, 17);
  state.descriptions.forEach((description, n) => {
    const index = state.indices[n + 1];
    assert.deepEqual(description, JSON.parse(parameterDescription(index)), `control ${CONTROL_IDS[n]}`);
  });

  const drawn = await side.page.evaluate(() => {
    const value = (id) => document.getElementById(id).value;
    const angle = (id) => Number(/rotate\(([-\d.e]+)deg\)/.exec(document.querySelector(`#${id} .rotator`).style.transform)[1]);
    return { value: Object.fromEntries([...document.querySelectorAll("input, select")].map((e) => [e.id, e.type === "checkbox" ? e.checked : e.value])),
      angles: Object.fromEntries(["threshold", "compression", "outputgain"].map((id) => [id, angle(id)])) };
  });
  for (const [index, , expected] of VALUES) {
    if (expected.knob) {
      assert.ok(Math.abs(drawn.angles[expected.knob] - expected.angle) < 0.01, `knob ${expected.knob}`);
      assert.equal(drawn.value[`${expected.knob}-val`], expected.box, `box of ${expected.knob}`);
    } else {
      assert.equal(drawn.value[expected.checked ?? expected.box ?? expected.select], expected.is, `parameter ${index}`);
    }
  }

  assert.deepEqual(await side.posted(), [], "values from the plug-in are not echoed");
  assert.deepEqual(side.errors, []);
  assert.ok(requests.every((url) => url.startsWith("file:") || url.startsWith("data:")), "nothing from a network");
  await side.close();
});

test("page calls that are not descriptions create nothing; a repeated description is stored and applied again", async () => {
  const side = await PluginSide.open(browser.context);
  await side.send(call.SCMFD(0, 5, parameterDescription(0)));
  assert.deepEqual(await side.page.evaluate(() => [controls.length, parameters.length, window.__setups]), [0, 0, 0]);
  await side.load();
  const changed = parameterDescription(6).replace('"default":-5.000000', '"default":-2.000000');
  await side.send(call.SCMFD(6, -1, changed));
  assert.deepEqual(await side.page.evaluate(() => [parameters.length, GetControlById("gr-target")._defaultVal, window.__setups]),
    [18, -2, 1]);
  await side.close();
});

test("without IPlugSendMsg the page sets up and its controls work, raising no error", async () => {
  const side = await PluginSide.open(browser.context, { bridge: false });
  await side.load();
  await side.page.click("#bypass");
  await side.page.selectOption("#oversample", "3");
  await side.page.dblclick("#threshold");
  const after = await side.page.evaluate(() => [typeof IPlugSendMsg, controls.length,
    GetControlById("bypass").getValue(), GetControlById("oversample").getValue()]);
  assert.deepEqual(after, ["undefined", 18, 1, 1]);
  assert.equal(await side.postedTexts(), null);
  assert.deepEqual(side.errors, []);
  await side.close();
});

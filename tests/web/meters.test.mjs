// The needle meter, its source selector and the threshold lamps.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, PluginSide, call } from "./plugin-side.mjs";

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// Where the needle stands for a level on the page's linear -40..+20 scale.
function needleAngle(level) {
  const held = Math.min(20, Math.max(-40, level));
  return Math.atan((252 + 6 * held - 200) / 220) * 180 / Math.PI;
}

async function waitForNeedle(side, level) {
  await side.page.waitForFunction((expected) => {
    const transform = document.querySelector("#vumeter .needleGroup").getAttribute("transform");
    const angle = Number(/rotate\(([-\d.e]+)\)/.exec(transform)[1]);
    return Math.abs(angle - expected) < 0.01;
  }, needleAngle(level));
}

const lamps = (side) => side.page.evaluate(() => ["led-below-thr", "led-above-thr"]
  .map((id) => document.getElementById(id).classList.contains("active")));

test("a gain change moves the needle and switches the threshold lamps", async () => {
  const side = await PluginSide.open(browser.context);
  await side.load();
  assert.deepEqual(await lamps(side), [true, false]);
  await side.send(call.SCVFD(3, -6.0206));
  await waitForNeedle(side, -6.0206);
  assert.ok(Math.abs(needleAngle(-6.0206) - 4.1275) < 0.001);
  assert.deepEqual(await lamps(side), [false, true]);
  await side.send(call.SCVFD(3, 0));
  await waitForNeedle(side, 0);
  assert.deepEqual(await lamps(side), [true, false]);
  assert.deepEqual(await side.posted(), [], "meter values never go back");
  await side.close();
});

test("the meter-source radios point the needle at tags 1, 2 and 3 while the lamps follow tag 3", async () => {
  const side = await PluginSide.open(browser.context);
  await side.load();
  const sources = [
    { click: "label[for=input].col-form-label", tag: 1 },
    { click: "label[for=output].btn", tag: 2 },
    { click: "label[for=gr].col-form-label", tag: 3 },
  ];
  for (const { click, tag } of sources) {
    await side.page.click(click);
    const others = [1, 2, 3].filter((other) => other !== tag);
    await side.send(call.SCVFD(tag, -20), call.SCVFD(others[0], 10), call.SCVFD(others[1], 5));
    await waitForNeedle(side, -20);
    assert.deepEqual(await lamps(side), tag === 3 ? [false, true] : [true, false], `source ${tag}`);
    await side.send(call.SCVFD(tag, -100));
    await waitForNeedle(side, -40);
    await side.send(call.SCVFD(3, tag === 3 ? 0 : -1));
    assert.deepEqual(await lamps(side), tag === 3 ? [true, false] : [false, true], `lamps with source ${tag}`);
  }
  await side.close();
});

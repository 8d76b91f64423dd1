// End to end: the real plug-in instance (tools/bridge) behind the real page in
// headless Chromium. What the plug-in holds is read back from the instance,
// not from the page.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readdir, readFile, writeFile } from "node:fs/promises";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser, PARAMS, toNormalized } from "./plugin-side.mjs";
import { BridgedEditor, makeDataHome } from "./bridge.mjs";

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const DEFAULTS = PARAMS.map((p) => p.default);
const near = (a, b, tolerance = 1e-6) => Math.abs(a - b) <= tolerance;

// One editor on a fresh settings folder; `prepare` may fill the folder first.
async function withEditor(body, { prepare } = {}) {
  const home = await makeDataHome();
  try {
    await mkdir(home.settings, { recursive: true });
    if (prepare) await prepare(home);
    const editor = await openLoaded(home);
    try {
      await body(editor, home);
      assert.deepEqual(editor.errors, []);
    } finally {
      await editor.close();
    }
  } finally {
    await home.remove();
  }
}

// Opens the editor and waits for the end of the page-load sequence, the preset
// list. An editor that never gets there is closed, so that its bridge does not
// outlive the test.
async function openLoaded(home, options) {
  const editor = await BridgedEditor.open(browser.context, home, options);
  try {
    await editor.waitForCalls("SAMFD(200, ");
  } catch (error) {
    await editor.close();
    throw error;
  }
  return editor;
}

// The normalised value each parameter's control shows.
const pageValues = (editor) => editor.page.evaluate(() =>
  Array.from({ length: 17 }, (_, i) => GetControlByParamId(i)[0].getValue()));

// A page edit through the page's own sender, as a control would post it.
const pageEdit = (editor, index, value) => editor.page.evaluate(([i, v]) => SPVFUI(i, v), [index, value]);

async function openDialog(editor, opener, dialog) {
  const shown = editor.page.evaluate((id) => new Promise((resolve) => {
    document.getElementById(id).addEventListener("shown.bs.modal", () => resolve(), { once: true });
  }), dialog);
  await editor.page.click(opener);
  await shown;
}

const presetEntries = (editor) => editor.page.$$eval("#presets option", (options) => options.map((o) => o.text));
const theme = (editor) => editor.page.evaluate(() => document.documentElement.getAttribute("data-bs-theme"));

// Saves the plug-in's current values under `name` through the Save Preset
// dialog and waits for the list that answers the save.
async function savePreset(editor, name) {
  const lists = editor.calls.filter((c) => c.startsWith("SAMFD(200, ")).length;
  await openDialog(editor, "#savePreset", "savePresetModal");
  await editor.page.fill("#presetName", name);
  await editor.page.click("#savePresetModalOk");
  await editor.waitForCalls("SAMFD(200, ", lists + 1);
  await editor.page.locator("#savePresetModal").waitFor({ state: "hidden" });
}

test("the page shows the instance's values, its About texts and the presets in its settings folder", async () => {
  await withEditor(async (editor) => {
    const state = await editor.state();
    assert.deepEqual(state.params, DEFAULTS);
    const shown = await pageValues(editor);
    shown.forEach((value, i) => assert.ok(near(value, toNormalized(i, state.params[i])), `parameter ${i}: ${value}`));

    await openDialog(editor, "footer .plug-logo", "aboutModal");
    assert.match(await editor.page.locator("#aboutModal .col-4 p").innerText(),
      /^Version 1\.0\.0\nCopyright 2026 Tavrel\nBuilt on [A-Z][a-z]{2} [ \d]\d \d{4}$/);
    await editor.page.click("#aboutModalOk");

    const entries = await presetEntries(editor);
    assert.deepEqual(entries.slice(0, 3), ["Factory Presets", "Empty", "User Presets"]);
    assert.deepEqual(entries.slice(3).sort(), ["Bright", "Warm"]);
  }, {
    prepare: async (home) => {
      await writeFile(join(home.settings, "Warm.fxp"), "");
      await writeFile(join(home.settings, "Bright.fxp"), "");
      await writeFile(join(home.settings, "notes.txt"), "");
    },
  });
});

test("dragging the threshold knob sets parameter 0 and the compressor's threshold in the instance", async () => {
  await withEditor(async (editor) => {
    const box = await editor.page.locator("#threshold").boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await editor.page.mouse.move(x, y);
    await editor.page.mouse.down();
    await editor.page.mouse.move(x, y + box.height / 2, { steps: 5 });
    await editor.page.mouse.up();

    const state = await editor.waitForState((s) => s.params[0] < -1, "a lower threshold");
    assert.equal(state.compressorThresholdDb, state.params[0]);
    assert.ok(near(toNormalized(0, state.params[0]), (await pageValues(editor))[0], 1e-6));
  });
});

test("a loud signal moves the gain-change needle and lights ABOVE; silence reads -120 on both level meters", async () => {
  await withEditor(async (editor) => {
    const lamps = () => editor.page.evaluate(() => ["led-below-thr", "led-above-thr"]
      .map((id) => document.getElementById(id).classList.contains("active")));
    const needle = () => editor.page.evaluate(() => document.querySelector("#vumeter .needleGroup").getAttribute("transform"));
    assert.deepEqual(await lamps(), [true, false]);
    const resting = await needle();

    await pageEdit(editor, 0, 0.5);
    await pageEdit(editor, 1, 1);
    await pageEdit(editor, 5, 0);
    await editor.waitForState((s) => s.params[0] === -30 && s.params[1] === 20 && s.params[5] === 0, "the edits");
    editor.send("signal sine 0");
    await editor.page.waitForFunction(() => document.getElementById("led-above-thr").classList.contains("active"));
    assert.deepEqual(await lamps(), [false, true]);
    assert.notEqual(await needle(), resting);
    const gainChange = editor.calls.filter((c) => c.startsWith("SCVFD(3, ")).at(-1);
    assert.ok(Number(/SCVFD\(3, (.*)\)/.exec(gainChange)[1]) < -10, gainChange);

    editor.send("signal silence");
    await editor.page.waitForFunction(() => document.getElementById("led-below-thr").classList.contains("active"));
    const mark = editor.calls.length;
    await editor.waitForCalls("SCVFD(3, ", editor.calls.filter((c) => c.startsWith("SCVFD(3, ")).length + 2);
    // Lines arrive in chunks, so the next tick's first meters may already
    // follow the gain change waited for; a tick ends with tag 3.
    const ticks = editor.calls.slice(mark);
    const lastTickEnd = ticks.findLastIndex((c) => c.startsWith("SCVFD(3, "));
    const meters = ticks.slice(0, lastTickEnd).filter((c) => /^SCVFD\([12], /.test(c));
    assert.deepEqual(meters.slice(-2), ["SCVFD(1, -120.000000)", "SCVFD(2, -120.000000)"]);
  });
});

test("a saved preset is written, listed and restores its values; Empty restores the defaults", async () => {
  await withEditor(async (editor, home) => {
    await pageEdit(editor, 0, 0.5);
    await pageEdit(editor, 2, 0.75);
    await editor.waitForState((s) => s.params[0] === -30 && s.params[2] === 10, "the edits");

    await openDialog(editor, "#savePreset", "savePresetModal");
    await editor.page.fill("#presetName", "Warm");
    await editor.page.click("#savePresetModalOk");
    await editor.waitForCalls("SAMFD(200, ", 2);
    assert.ok(existsSync(join(home.settings, "Warm.fxp")));
    assert.deepEqual(await presetEntries(editor), ["Factory Presets", "Empty", "User Presets", "Warm"]);

    await pageEdit(editor, 0, 1);
    await pageEdit(editor, 2, 0.5);
    await editor.waitForState((s) => s.params[0] === 0 && s.params[2] === 0, "the changes");
    await openDialog(editor, "#loadPreset", "loadPresetModal");
    await editor.page.selectOption("#presets", "Warm");
    await editor.waitForState((s) => s.params[0] === -30 && s.params[2] === 10, "the saved values");
    await editor.page.waitForFunction(() => GetControlByParamId(0)[0].getValue() === 0.5);

    await openDialog(editor, "#loadPreset", "loadPresetModal");
    await editor.page.selectOption("#presets", "Empty");
    const state = await editor.waitForState((s) => s.params[0] === 0, "the defaults");
    assert.deepEqual(state.params, DEFAULTS);
    assert.equal(state.compressorThresholdDb, 0);
  });
});

test("accented and non-Latin preset names save under their UTF-8 names, list as typed and load back", async () => {
  const presets = [
    { name: "W\u00e4rme", threshold: 0.25 },
    { name: "Caf\u00e9 \u2615", threshold: 0.5 },
    { name: "\u65e5\u672c\u8a9e", threshold: 0.75 },
  ];
  await withEditor(async (editor, home) => {
    for (const { name, threshold } of presets) {
      await pageEdit(editor, 0, threshold);
      await editor.waitForState((s) => near(toNormalized(0, s.params[0]), threshold), `threshold for ${name}`);
      await savePreset(editor, name);
    }
    assert.deepEqual((await readdir(home.settings)).filter((f) => f.endsWith(".fxp")).sort(),
      presets.map((p) => `${p.name}.fxp`).sort());
    assert.deepEqual((await presetEntries(editor)).slice(3).sort(), presets.map((p) => p.name).sort());

    for (const { name, threshold } of presets) {
      await pageEdit(editor, 0, 1);
      await editor.waitForState((s) => s.params[0] === 0, "threshold back at 0");
      await openDialog(editor, "#loadPreset", "loadPresetModal");
      await editor.page.selectOption("#presets", name);
      await editor.waitForState((s) => near(toNormalized(0, s.params[0]), threshold), `${name} loaded`);
    }
  });
});

test("a damaged preset file chosen in the Load Preset dialog leaves every control where it was", async () => {
  await withEditor(async (editor, home) => {
    await pageEdit(editor, 0, 0.5);
    await pageEdit(editor, 2, 0.75);
    await editor.waitForState((s) => s.params[0] === -30 && s.params[2] === 10, "the first edits");
    await savePreset(editor, "Whole");
    const whole = await readFile(join(home.settings, "Whole.fxp"));
    await writeFile(join(home.settings, "Broken.fxp"), whole.subarray(0, whole.length >> 1));

    // Other values, and a save, so that the list holds the damaged file.
    await pageEdit(editor, 0, 0.25);
    await pageEdit(editor, 1, 1);
    await pageEdit(editor, 14, 1);
    await editor.waitForState((s) => s.params[0] === -45 && s.params[1] === 20 && s.params[14] === 1, "the next edits");
    await savePreset(editor, "Current");
    assert.ok((await presetEntries(editor)).includes("Broken"));
    const before = await editor.state();
    const shown = await pageValues(editor);
    const calls = editor.calls.length;

    await openDialog(editor, "#loadPreset", "loadPresetModal");
    await editor.page.selectOption("#presets", "Broken");
    const chosen = Buffer.from(editor.posted.at(-1).data, "base64").toString("utf8");
    assert.equal(chosen, "Broken");
    // The bridge answers in the order it is asked, so this state follows the load.
    assert.deepEqual((await editor.state()).params, before.params);
    assert.deepEqual(await pageValues(editor), shown);
    assert.deepEqual(editor.calls.slice(calls).filter((c) => !c.startsWith("SCVFD(")), []);
  });
});

test("with 20,000 presets the list reaches the page, and so does the preset saved last", async () => {
  const count = 20000;
  // Names of a common length, for a list well past a mebibyte.
  const name = (i) => `Session ${String(i).padStart(5, "0")} - bus glue, slow attack, fast release`;
  await withEditor(async (editor) => {
    const userPresets = async () => (await presetEntries(editor)).slice(3);
    assert.equal((await userPresets()).length, count);
    await savePreset(editor, "Saved last");
    const listed = await userPresets();
    assert.equal(listed.length, count + 1);
    assert.ok(listed.includes("Saved last"));
    assert.ok(listed.includes(name(count - 1)));
  }, {
    prepare: async (home) => {
      for (let i = 0; i < count; i += 500) {
        await Promise.all(Array.from({ length: Math.min(500, count - i) },
          (_, k) => writeFile(join(home.settings, `${name(i + k)}.fxp`), "")));
      }
    },
  });
});

test("the page sees the display's screen; on a screen less than 900 high it asks once for 800 by 600", async () => {
  const resizeRequests = (editor) => editor.posted.filter((m) => m.msg === "SAMFUI" && m.msgTag === -99)
    .map((m) => Buffer.from(m.data, "base64").toString("utf8"));
  const screens = [
    { screen: { width: 1920, height: 1080 }, requests: [] },
    { screen: { width: 1366, height: 768 }, requests: ['{"x":800,"y":600}'] },
  ];
  for (const { screen, requests } of screens) {
    const home = await makeDataHome();
    try {
      const editor = await openLoaded(home, { screen });
      try {
        assert.deepEqual(await editor.page.evaluate(() => [screen.width, screen.height]), [screen.width, screen.height]);
        assert.deepEqual(resizeRequests(editor), requests, `${screen.width}x${screen.height}`);
        assert.deepEqual((await editor.state()).editor, [800, 600]);
        assert.deepEqual(editor.errors, []);
      } finally {
        await editor.close();
      }
    } finally {
      await home.remove();
    }
  }
});

test("choosing Dark writes the preferences file and switches the theme; the next instance starts dark", async () => {
  const home = await makeDataHome();
  try {
    const editor = await openLoaded(home);
    assert.equal(await theme(editor), "light");
    await openDialog(editor, "footer .plug-logo", "aboutModal");
    await editor.page.selectOption("#dark", "2");
    assert.equal(await theme(editor), "dark");
    await editor.waitForState((s) => s.dark === 2, "UI mode 2");
    assert.equal(await readFile(join(home.settings, "preferences.json"), "utf8"), '{"dark":2}');
    await editor.close();

    const next = await openLoaded(home);
    assert.equal((await next.state()).dark, 2);
    await next.page.waitForFunction(() => document.documentElement.getAttribute("data-bs-theme") === "dark");
    assert.deepEqual(next.errors, []);
    await next.close();
  } finally {
    await home.remove();
  }
});

test("auto gain with a steady loud signal moves the input trim in the page through the idle re-sends", async () => {
  await withEditor(async (editor) => {
    editor.send("signal sine 0");
    await editor.page.click("label[for=autotrim]");
    const state = await editor.waitForState((s) => s.params[12] === 1 && s.params[8] < -10, "a lowered input trim");
    await editor.page.waitForFunction((expected) => Math.abs(GetControlByParamId(8)[0].getValue() - expected) < 1e-6,
      toNormalized(8, state.params[8]));
    assert.ok(editor.calls.some((c) => c.startsWith("SPVFD(8, ") && c !== "SPVFD(8, 0.666667)"));
    assert.ok(Number(await editor.page.inputValue("#in-trim")) < -10);
  });
});

test("a resize drag changes the editor size the instance holds, within the limits", async () => {
  await withEditor(async (editor) => {
    const handle = await editor.page.evaluate(() => {
      const rect = document.body.lastElementChild.getBoundingClientRect();
      return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
    });
    await editor.page.mouse.move(handle.x, handle.y);
    await editor.page.mouse.down();
    await editor.page.mouse.move(600, 400, { steps: 4 });
    await editor.waitForState((s) => s.editor[0] === 600 && s.editor[1] === 450, "600 by 450");
    await editor.page.mouse.move(10, 10, { steps: 4 });
    await editor.page.mouse.up();
    const state = await editor.waitForState((s) => s.editor[0] === 400, "the smallest width the page asks for");
    assert.deepEqual(state.editor, [400, 300]);
    assert.deepEqual(editor.page.viewportSize(), { width: 400, height: 300 });
  });
});

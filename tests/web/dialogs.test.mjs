// The About, Load Preset and Save Preset dialogs, and the UI mode.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, PluginSide, DEFAULT_INFO, samfui } from "./plugin-side.mjs";

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const theme = (side) => side.page.evaluate(() => document.documentElement.getAttribute("data-bs-theme"));

// Resolves once Bootstrap reports the dialog's transition done.
function dialogEvent(side, dialog, event) {
  return side.page.evaluate(([id, name]) => new Promise((resolve) => {
    document.getElementById(id).addEventListener(name, () => resolve(), { once: true });
  }), [dialog, event]);
}

async function openDialog(side, opener, dialog) {
  const shown = dialogEvent(side, dialog, "shown.bs.modal");
  await side.page.click(opener);
  await shown;
}

async function closedDialog(side, dialog) {
  await side.page.locator(`#${dialog}`).waitFor({ state: "hidden" });
}

// Switches the emulated system colour scheme and waits until the page has seen it.
async function systemScheme(side, scheme) {
  const changed = side.page.evaluate(() => new Promise((resolve) => {
    matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => setTimeout(resolve), { once: true });
  }));
  await side.page.emulateMedia({ colorScheme: scheme });
  await changed;
}

test("About shows the information document and the UI mode; Dark applies at once and is posted once", async () => {
  const side = await PluginSide.open(browser.context);
  await side.load({ info: { ...DEFAULT_INFO, dark: 1 } });
  await openDialog(side, "footer .plug-logo", "aboutModal");
  assert.equal(await side.page.locator("#aboutModal .col-4 p").innerText(),
    "Version 1.0.0\nCopyright 2026 Tavrel\nBuilt on Dec 12 2026");
  assert.equal(await side.page.inputValue("#dark"), "1");

  await side.page.selectOption("#dark", "2");
  assert.equal(await theme(side), "dark");
  await side.page.click("#aboutModalOk");
  await closedDialog(side, "aboutModal");
  await openDialog(side, "footer .plug-logo", "aboutModal");
  assert.equal(await side.page.inputValue("#dark"), "2");
  await systemScheme(side, "dark");
  await systemScheme(side, "light");
  assert.equal(await theme(side), "dark", "an explicit mode ignores the system");
  assert.deepEqual(await side.posted(), [samfui(999, '{"dark":"2"}')]);
  await side.close();
});

test("in the dark theme the meter is light grey with its 0, 10 and 20 ticks in the danger colour", async () => {
  const side = await PluginSide.open(browser.context);
  await side.load({ info: { ...DEFAULT_INFO, dark: 2 } });
  const colours = await side.page.evaluate(() => {
    const paint = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
    return [
      paint("#vumeter .scaleGroup line:nth-child(1)", "stroke"),
      paint("#vumeter .scaleGroup text:nth-child(8)", "fill"),
      paint("#vumeter .scaleGroup line:nth-child(9)", "stroke"),
      paint("#vumeter .scaleGroup text:nth-child(14)", "fill"),
      paint("#vumeter .needleLine", "stroke"),
    ];
  });
  assert.deepEqual(colours, ["rgb(200, 200, 200)", "rgb(200, 200, 200)", "rgb(234, 134, 143)",
    "rgb(234, 134, 143)", "rgb(200, 200, 200)"]);
  await side.close();
});

test("Auto follows the system colour scheme as it changes", async () => {
  const side = await PluginSide.open(browser.context);
  await side.load({ info: { ...DEFAULT_INFO, dark: 2 } });
  await openDialog(side, "footer .plug-logo", "aboutModal");
  await side.page.selectOption("#dark", "0");
  assert.equal(await theme(side), "light");
  for (const scheme of ["dark", "light", "dark"]) {
    await systemScheme(side, scheme);
    assert.equal(await theme(side), scheme);
  }
  assert.deepEqual(await side.posted(), [samfui(999, '{"dark":"0"}')]);
  await side.close();
});

test("Load Preset lists factory and user presets and posts exactly one message per choice, also after rebuilds", async () => {
  const side = await PluginSide.open(browser.context);
  const names = ["Mine", "Caf\u00e9", "\u65e5\u672c \u2615"];
  await side.load({ presets: names });
  await side.sendPresetList(names);
  const entries = await side.page.$$eval("#presets option", (options) =>
    options.map((o) => [o.text, o.disabled, o.className]));
  assert.deepEqual(entries, [
    ["Factory Presets", true, ""], ["Empty", false, "factory-preset"], ["User Presets", true, ""],
    ["Mine", false, "user-preset"], ["Caf\u00e9", false, "user-preset"], ["\u65e5\u672c \u2615", false, "user-preset"],
  ]);

  // A name goes back as the UTF-8 bytes the plug-in sent.
  const choices = [
    { value: "Mine", tag: 101, data: "TWluZQ==" },
    { value: "Empty", tag: 100, data: "RW1wdHk=" },
    { value: "Caf\u00e9", tag: 101, data: "Q2Fmw6k=" },
    { value: "\u65e5\u672c \u2615", tag: 101, data: "5pel5pysIOKYlQ==" },
  ];
  for (const { value, tag, data } of choices) {
    await side.sendPresetList(names);
    await openDialog(side, "#loadPreset", "loadPresetModal");
    await side.page.selectOption("#presets", value);
    await closedDialog(side, "loadPresetModal");
    assert.deepEqual(await side.takePosted(), [{ msg: "SAMFUI", msgTag: tag, ctrlTag: -1, data }], value);
  }
  await side.close();
});

test("Save posts the typed name as UTF-8, empty too, and the dialog closes", async () => {
  const side = await PluginSide.open(browser.context);
  await side.load();
  const names = [
    { typed: "My preset", data: "TXkgcHJlc2V0" },
    { typed: "", data: "" },
    { typed: "Caf\u00e9", data: "Q2Fmw6k=" },
    { typed: "\u65e5\u672c", data: "5pel5pys" },
  ];
  for (const { typed, data } of names) {
    await openDialog(side, "#savePreset", "savePresetModal");
    await side.page.fill("#presetName", typed);
    await side.page.click("#savePresetModalOk");
    await closedDialog(side, "savePresetModal");
    assert.deepEqual(await side.takePosted(), [{ msg: "SAMFUI", msgTag: 102, ctrlTag: -1, data }], JSON.stringify(typed));
  }
  assert.deepEqual(side.errors, []);
  await side.close();
});

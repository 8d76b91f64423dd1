// What is particular to this editor: the plug-in's information document and
// preset list, the colour theme, the needle meter's source, the threshold lamps,
// the resize handle, the preset dialogs and the small-screen rule.

const kCtrlTagInputLevel = 1;
const kCtrlTagOutputLevel = 2;
const kCtrlTagGainChange = 3;
const kMsgTagPluginInfo = -2;
const kMsgTagUserPresetList = 200;
const kMsgTagLoadFactoryPreset = 100;
const kMsgTagLoadUserPreset = 101;
const kMsgTagSaveUserPreset = 102;
const kMsgTagUiMode = 999;
const kMsgTagResizeEditor = -99;

document.plugInfo = { dark: 0 };
var userPresets = [];

const darkSchemeQuery = window.matchMedia("(prefers-color-scheme: dark)");

// Payloads are UTF-8 text; a name shown in the list goes back to the plug-in
// as the same bytes, since the page's sender encodes it as UTF-8 again.
function OnArbitraryMessage(msgTag, msgVal) {
  if (msgTag == kMsgTagPluginInfo) {
    document.plugInfo = JSON.parse(base64ToUtf8(msgVal));
    fillAboutTexts(document.plugInfo);
    handleUIModeChange(document.plugInfo.dark);
  } else if (msgTag == kMsgTagUserPresetList) {
    userPresets = JSON.parse(base64ToUtf8(msgVal));
    rebuildPresetList();
  }
}

function fillAboutTexts(info) {
  const walker = document.createTreeWalker(document.getElementById("aboutModal"), NodeFilter.SHOW_TEXT);
  const texts = [];
  while (walker.nextNode()) {
    texts.push(walker.currentNode);
  }
  [["{plugInfo.version}", info.version],
   ["{plugInfo.buildDate}", info.buildDate],
   ["{plugInfo.copyright}", info.copyright]].forEach(([placeholder, value]) => {
    const node = texts.find((text) => text.data.includes(placeholder));
    if (node) {
      node.data = node.data.replace(placeholder, () => String(value));
    }
  });
}

function presetOption(name, className) {
  const option = document.createElement("option");
  option.className = className;
  option.value = name;
  option.text = name;
  return option;
}

function presetHeader(text) {
  const option = document.createElement("option");
  option.disabled = true;
  option.text = text;
  return option;
}

function rebuildPresetList() {
  const list = document.getElementById("presets");
  list.replaceChildren(
    presetHeader("Factory Presets"),
    ...(document.plugInfo.factoryPresets || []).map((name) => presetOption(name, "factory-preset")),
    presetHeader("User Presets"),
    ...userPresets.map((name) => presetOption(name, "user-preset")),
  );
}

function handleUIModeChange(mode) {
  let theme;
  if (mode == 1) {
    theme = "light";
  } else if (mode == 2) {
    theme = "dark";
  } else if (mode == 0) {
    theme = darkSchemeQuery.matches ? "dark" : "light";
  } else {
    return;
  }
  document.documentElement.setAttribute("data-bs-theme", theme);
}

function updatePreferences() {
  SAMFUI(kMsgTagUiMode, -1, JSON.stringify({ dark: String(document.getElementById("dark").value) }));
}

function dragResize(event) {
  let x = event.clientX;
  if (navigator.platform.includes("Win")) {
    x *= window.devicePixelRatio;
  }
  x = Math.min(document.uimaxwidth, Math.max(document.uiminwidth, x));
  const y = x / document.uiratio;
  SAMFUI(kMsgTagResizeEditor, -1, JSON.stringify({ x: x, y: y }));
}

function addResizeHandle() {
  const handle = document.createElement("div");
  handle.setAttribute("style", "position:absolute;right:0px;bottom:0px;width:48px;height:48px;"
    + "border-bottom:8px solid rgb(255,205,67);border-right:8px solid rgb(255,205,67);");
  handle.addEventListener("mouseover", () => { handle.style.cursor = "nwse-resize"; });
  handle.addEventListener("mouseout", () => { handle.style.cursor = "initial"; });
  let resizing = false;
  handle.addEventListener("mousedown", () => { resizing = true; });
  window.addEventListener("mousemove", (event) => {
    if (resizing) {
      dragResize(event);
    }
  });
  window.addEventListener("mouseup", () => { resizing = false; });
  document.body.appendChild(handle);
}

function setThresholdLamps(gainChange) {
  const above = gainChange < 0;
  document.getElementById("led-above-thr").classList.toggle("active", above);
  document.getElementById("led-below-thr").classList.toggle("active", !above);
}

function onControlSetup() {
  window.addEventListener("ControlChange", (event) => {
    const { tag, value } = event.detail;
    GetControlByMessageId(tag).forEach((control) => control.setValue(value));
    if (tag == kCtrlTagGainChange) {
      setThresholdLamps(value);
    }
  });

  document.querySelectorAll("input[name=meter]").forEach((radio) => {
    radio.addEventListener("click", () => {
      const tag = radio.value === "gr" ? kCtrlTagGainChange
        : radio.value === "in" ? kCtrlTagInputLevel : kCtrlTagOutputLevel;
      GetControlById("vumeter").setMessageIdx(tag);
    });
  });

  const root = document.documentElement;
  document.uiratio = root.clientWidth / root.clientHeight;
  document.uiminwidth = root.clientWidth / 2;
  document.uimaxwidth = root.clientWidth * 2;

  if (!navigator.userAgent.includes("iOS")) {
    addResizeHandle();
  }

  document.getElementById("savePresetModalOk").addEventListener("click", () => {
    SAMFUI(kMsgTagSaveUserPreset, -1, document.getElementById("presetName").value);
  });

  darkSchemeQuery.addEventListener("change", () => handleUIModeChange(document.plugInfo.dark));

  if (screen.height < 900) {
    SAMFUI(kMsgTagResizeEditor, -1, JSON.stringify({ x: 800, y: 600 }));
  }
}

window.addEventListener("ControlSetup", onControlSetup);

document.getElementById("aboutModal").addEventListener("shown.bs.modal", () => {
  document.getElementById("dark").value = String(document.plugInfo.dark);
});

document.getElementById("dark").addEventListener("change", (event) => {
  handleUIModeChange(event.target.value);
  document.plugInfo.dark = event.target.value;
  updatePreferences();
});

document.getElementById("presets").addEventListener("change", (event) => {
  const chosen = event.target.selectedOptions[0];
  const tag = chosen.className === "factory-preset" ? kMsgTagLoadFactoryPreset : kMsgTagLoadUserPreset;
  SAMFUI(tag, -1, chosen.value);
  document.querySelector("#loadPresetModal .btn-close").click();
});

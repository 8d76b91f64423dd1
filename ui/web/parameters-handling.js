// The page's end of the plug-in protocol: the page calls the plug-in makes, the
// senders of page messages, the registry of controls and their one-time creation
// from the markup. Everything here is global so the later scripts can use it.

var parameters = [];
var controls = [];

// ---- Page calls from the plug-in ----

function SPVFD(paramIdx, val) {
  console.log("paramIdx: " + paramIdx + " value:" + val);
  OnParamChange(paramIdx, val);
}

function SCVFD(ctrlTag, val) {
  window.dispatchEvent(new CustomEvent("ControlChange", { detail: { tag: ctrlTag, value: val } }));
}

function SCMFD(ctrlTag, msgTag, msgSize, msg) {
  console.log("SCMFD ctrlTag: " + ctrlTag + " msgTag:" + msgTag + "msg:" + msg);
  if (msgTag == -1) {
    SetupControls();
    var paramData = JSON.parse(atob(msg));
    parameters.push(paramData);
    GetControlByParamId(paramData.id).forEach(function (control) {
      control.setParamData(paramData);
    });
  }
}

function SAMFD(msgTag, dataSize, msg) {
  OnArbitraryMessage(msgTag, msg);
}

function SMMFD(statusByte, dataByte1, dataByte2) {
  console.log("Got MIDI Message" + statusByte + ":" + dataByte1 + ":" + dataByte2);
}

function SSMFD(offset, size, msg) {
  console.log("Got Sysex Message" + offset + ":" + size + ":" + msg);
}

// ---- Arbitrary payloads ----

// Texts cross as the base64 of their UTF-8 bytes in both directions, so a
// preset name keeps every character (btoa alone takes one character per byte
// and throws beyond U+00FF). ASCII texts give the same bytes either way.
function utf8ToBase64(text) {
  var binary = "";
  new TextEncoder().encode(String(text)).forEach(function (byte) {
    binary += String.fromCharCode(byte);
  });
  return btoa(binary);
}

function base64ToUtf8(base64) {
  return new TextDecoder().decode(Uint8Array.from(atob(base64), function (c) { return c.charCodeAt(0); }));
}

// ---- Page messages to the plug-in ----

// Outside the plug-in's web view there is nobody to post to; the page keeps
// working and the message is dropped.
function sendToPlugin(message) {
  if (typeof IPlugSendMsg === "function") {
    IPlugSendMsg(message);
  }
}

function SPVFUI(paramIdx, value) {
  sendToPlugin({ msg: "SPVFUI", paramIdx: paramIdx, value: value });
}

function BPCFUI(paramIdx) {
  sendToPlugin({ msg: "BPCFUI", paramIdx: paramIdx });
}

function EPCFUI(paramIdx) {
  sendToPlugin({ msg: "EPCFUI", paramIdx: paramIdx });
}

function SAMFUI(msgTag, ctrlTag = -1, data = 0) {
  console.log(data);
  sendToPlugin({ msg: "SAMFUI", msgTag: msgTag, ctrlTag: ctrlTag, data: utf8ToBase64(data) });
}

function SMMFUI(statusByte, dataByte1, dataByte2) {
  sendToPlugin({ msg: "SMMFUI", statusByte: statusByte, dataByte1: dataByte1, dataByte2: dataByte2 });
}

function SSMFUI(data = 0) {
  sendToPlugin({ msg: "SSMFUI", data: data });
}

// ---- Registry (loose comparisons: indices from attributes are text) ----

function AddControl(controlObj) {
  controls.push(controlObj);
}

function GetControlByParamId(id) {
  return controls.filter(function (control) { return control.getParamIdx() == id; });
}

function GetControlByMessageId(id) {
  return controls.filter(function (control) { return control.getMessageIdx() == id; });
}

function GetControlById(id) {
  return controls.find(function (control) { return control.getDomElement().id == id; });
}

function GetParameterInfo(paramIdx) {
  return parameters.find(function (info) { return info.id == paramIdx; }) || null;
}

// A control being dragged keeps what the user is doing; the plug-in's value is
// drawn on the next call after the release.
function OnParamChange(paramIdx, val) {
  controls.forEach(function (control) {
    if (control.getParamIdx() == paramIdx && !control.isCaptured()) {
      control.setInformHostOfParamChange(false);
      control.setValue(val);
      control.setInformHostOfParamChange(true);
    }
  });
}

// ---- Creation of the controls from the markup ----

function startingParamData(element) {
  return {
    id: element.getAttribute("data-paramid"),
    min: element.getAttribute("data-min"),
    max: element.getAttribute("data-max"),
    default: element.getAttribute("data-default"),
    step: element.getAttribute("data-step"),
    displayType: element.getAttribute("data-displaytype"),
    label: element.getAttribute("data-label"),
  };
}

function createMeterControl(element) {
  switch (element.getAttribute("data-controltype")) {
    case "segment-meter":
      return new iSegmentMeter({
        id: element.id,
        minVal: element.getAttribute("data-minval"),
        maxVal: element.getAttribute("data-maxval"),
        messageId: element.getAttribute("data-messageid"),
      });
    case "vumeter":
      return new iNeedleVUMeter({
        id: element.id,
        ticks: element.getAttribute("data-ticks"),
        messageId: element.getAttribute("data-messageid"),
        shape: element.getAttribute("data-shape"),
        redifabove: element.getAttribute("data-redifabove"),
      });
    default:
      return null;
  }
}

function createParamControl(element) {
  var type = element.getAttribute("data-controltype");
  var paramData = startingParamData(element);
  var options = { id: element.id, paramData: paramData };
  switch (type) {
    case "knob":
      return new iRotatingKnob({ id: element.id, inputValueId: element.id + "-val", paramData: paramData });
    case "vertical-fader":
      return new iVerticalFader({ id: element.id, inputValueId: element.id + "-val", paramData: paramData });
    case "switch":
      return new iSwitch(options);
    case "draggable-input":
      return new iDraggableInput(options, paramData.id);
    case "select":
      return new iSelect(options, paramData.id);
    case "radio":
      return new iRadio(options, paramData.id);
    default: {
      // Further control classes are found by name, so a page can add one
      // without touching this script.
      var code = "new i" + type + "(" + JSON.stringify(options) + ", " + JSON.stringify(paramData.id) + ")";
      console.log(code);
      return eval(code);
    }
  }
}

function SetupControls() {
  if (controls.length > 0) {
    return;
  }
  document.querySelectorAll("[data-messageid]").forEach(function (element) {
    var meter = createMeterControl(element);
    if (meter) {
      AddControl(meter);
    }
  });
  document.querySelectorAll("[data-paramid]").forEach(function (element) {
    AddControl(createParamControl(element));
  });
  window.dispatchEvent(new CustomEvent("ControlSetup"));
}

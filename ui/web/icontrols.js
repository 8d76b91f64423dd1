// Control classes that bind page elements to parameters or meter tags. Values are
// held normalised (0..1) and shown as plain values in the parameter's unit.

const kDisplayLinear = 0;
const kDisplayLog = 1;
const kDisplaySquared = 3;
const kDisplaySquareRoot = 4;
const kDisplayCubed = 5;
const kDisplayCubeRoot = 6;

// True when exactly the primary mouse button is down.
function primaryButtonOnly(event) {
  return event.buttons === 1;
}

function blurFocusedElement() {
  if (document.activeElement) {
    document.activeElement.blur();
  }
}

class iControl {
  constructor(options) {
    this._domElement = document.getElementById(options.id);
    this._paramIdx = -1;
    this._minVal = 0;
    this._maxVal = 1;
    this._defaultVal = 0;
    this._value = 0;
    this._step = 10;
    this._displayType = kDisplayLinear;
    this._informHostOfParamChange = true;
    this._captured = false;
    this._receiveMessage = -1;
    this._changeCallback = function () {};
    this._width = 0;
    this._height = 0;
    if (options.paramData) {
      const paramData = options.paramData;
      this._paramData = paramData;
      this._paramIdx = Number(paramData.id);
      this._minVal = Number(paramData.min);
      this._maxVal = Number(paramData.max);
      this._defaultVal = Number(paramData.default);
      this._step = 1 / Number(paramData.step);
      this._displayType = Number(paramData.displayType);
      this._value = this._defaultVal;
      this._domElement.addEventListener("dblclick", () => {
        this.setValue(this.toNormalized(this._defaultVal));
      });
    }
    if (options.value) {
      this._value = options.value;
    }
    if (options.messageId) {
      this._receiveMessage = options.messageId;
    }
  }

  setValue(value) {
    value = Math.min(1, Math.max(0, value));
    if (value === this._value) {
      return;
    }
    this._value = value;
    if (this._informHostOfParamChange) {
      SPVFUI(this._paramIdx, value);
    }
    this._changeCallback(this.fromNormalized(value));
    this._domElement.dispatchEvent(new Event("change"));
    GetControlByParamId(this._paramIdx).forEach((twin) => {
      if (twin !== this) {
        twin.setValue(value);
      }
    });
  }

  getValue() { return this._value; }
  getParamIdx() { return this._paramIdx; }
  getMessageIdx() { return this._receiveMessage; }
  setMessageIdx(idx) { this._receiveMessage = idx; }
  getDomElement() { return this._domElement; }
  setCaptured(toggle) { this._captured = toggle; }
  isCaptured() { return this._captured; }
  setInformHostOfParamChange(toggle) { this._informHostOfParamChange = toggle; }
  setChangeCallback(func) { this._changeCallback = func; }

  // Takes the description as it arrives; the value and the drawing stay until
  // the plug-in sends the value.
  setParamData(paramData) {
    this._paramData = paramData;
    this._minVal = paramData.min;
    this._maxVal = paramData.max;
    this._defaultVal = paramData.default;
    this._step = 1 / paramData.step;
    this._displayType = paramData.displayType;
  }

  // Display type 2 has no mapping of its own; it is drawn linearly like type 0.
  fromNormalized(value) {
    const min = this._minVal;
    const range = this._maxVal - min;
    switch (this._displayType) {
      case kDisplayLog: {
        const floor = Math.log(Math.max(min, 0.000001));
        return Math.exp(floor + value * Math.log(this._maxVal / Math.max(min, 0.000001)));
      }
      case kDisplaySquared: return min + Math.pow(value, 0.5) * range;
      case kDisplaySquareRoot: return min + Math.pow(value, 2) * range;
      case kDisplayCubed: return min + Math.pow(value, 0.3) * range;
      case kDisplayCubeRoot: return min + Math.pow(value, 3) * range;
      default: return min + range * value;
    }
  }

  toNormalized(value) {
    const min = this._minVal;
    const range = this._maxVal - min;
    switch (this._displayType) {
      case kDisplayLog: {
        const floor = Math.log(Math.max(min, 0.000001));
        return (Math.log(value) - floor) / Math.log(this._maxVal / Math.max(min, 0.000001));
      }
      case kDisplaySquared: return Math.pow((value - min) / range, 2);
      case kDisplaySquareRoot: return Math.pow((value - min) / range, 0.5);
      case kDisplayCubed: return Math.pow((value - min) / range, 1 / 0.3);
      case kDisplayCubeRoot: return Math.pow((value - min) / range, 1 / 3);
      default: return (value - min) / range;
    }
  }

  // The plain value rounded to the parameter's step; empty until a description
  // has given the control a range and a step.
  displayText() {
    const shown = Math.round(this.fromNormalized(this._value) * this._step) / this._step;
    return Number.isFinite(shown) ? String(shown) : "";
  }
}

class iDraggable extends iControl {
  constructor(options) {
    super(options);
    this._horizontal = Boolean(options.horizontal);
    this._gearing = this._horizontal ? 2 : 4;
    this._fine = false;
    this._startX = undefined;
    this._startY = undefined;
    this._endX = undefined;
    this._endY = undefined;
    this._readSize();
    new MutationObserver(() => this._readSize())
      .observe(this._domElement, { attributes: true, childList: true, subtree: true });

    const element = this._domElement;
    element.addEventListener("mouseenter", () => {
      if (!this._captured) {
        element.style.cursor = this._horizontal ? "ew-resize" : "ns-resize";
      }
    });
    element.addEventListener("mouseleave", () => {
      if (!this._captured) {
        element.style.cursor = "initial";
      }
    });
    element.addEventListener("mousedown", (event) => {
      this._press(primaryButtonOnly(event) ? event : undefined);
    });
    element.addEventListener("touchstart", (event) => this._press(event.changedTouches[0]));
    document.addEventListener("mousemove", (event) => {
      if (this._captured) {
        if (primaryButtonOnly(event)) {
          event.preventDefault();
          this._move(event);
        } else {
          this._move(undefined);
        }
      }
    });
    document.addEventListener("touchmove", (event) => {
      if (this._captured) {
        this._move(event.changedTouches[0]);
      }
    });
    document.addEventListener("mouseup", () => this._release());
    element.addEventListener("touchend", () => this._release());
    document.addEventListener("keydown", (event) => {
      if (event.key === "Shift") {
        this._fine = true;
      }
    });
    document.addEventListener("keyup", (event) => {
      if (event.key === "Shift") {
        this._fine = false;
      }
    });
  }

  _readSize() {
    const style = getComputedStyle(this._domElement);
    this._width = parseFloat(style.width);
    this._height = parseFloat(style.height);
  }

  _press(position) {
    this._startX = position ? position.clientX : undefined;
    this._startY = position ? position.clientY : undefined;
    this._captured = true;
    this._domElement.classList.add("captured-control");
  }

  _move(position) {
    this._endX = position ? position.clientX : undefined;
    this._endY = position ? position.clientY : undefined;
    if (this._startX !== undefined && this._endX !== undefined) {
      const gearing = this._fine ? this._gearing * 4 : this._gearing;
      const step = this._horizontal
        ? (this._startX - this._endX) / this._width * 0.5 / gearing
        : (this._startY - this._endY) / this._height * 0.5 / gearing;
      this.setValue(this._value + step);
    }
    this._startX = this._endX;
    this._startY = this._endY;
  }

  _release() {
    if (!this._captured) {
      return;
    }
    this._captured = false;
    this._domElement.classList.remove("captured-control");
    blurFocusedElement();
  }
}

// A number box or select that shows a control's plain value and sets it from
// what the user types or picks.
function bindValueBox(box, control) {
  if (!box) {
    return;
  }
  if (box.tagName === "SELECT") {
    box.addEventListener("change", () => control.setValue(control.toNormalized(Number(box.value))));
    return;
  }
  box.addEventListener("click", () => box.select());
  box.addEventListener("blur", () => control.setValue(control.toNormalized(Number(box.value))));
  box.addEventListener("keypress", (event) => {
    if (event.keyCode === 13) {
      box.blur();
    }
  });
}

// The element holding a moving part may be an <object> with an SVG inside.
function findPart(element, className) {
  const root = element.tagName === "OBJECT" ? element.contentDocument : element;
  return root ? root.querySelector("." + className) : null;
}

class iRotatingKnob extends iDraggable {
  constructor(options) {
    super(options);
    this._gearing = 2;
    this._rotator = findPart(this._domElement, "rotator");
    this._valueBox = document.getElementById(options.inputValueId);
    bindValueBox(this._valueBox, this);
    this._draw();
  }

  setValue(value) {
    super.setValue(value);
    this._draw();
  }

  _draw() {
    const angle = Math.min(135, Math.max(-135, -135 + 270 * this._value));
    if (this._rotator) {
      this._rotator.style.transform = "rotate(" + angle + "deg)";
    }
    if (this._valueBox) {
      this._valueBox.value = this.displayText();
    }
  }
}

class iVerticalFader extends iDraggable {
  constructor(options) {
    super(options);
    this._gearing = 0.5;
    this._cursor = findPart(this._domElement, "cursor");
    this._valueBox = document.getElementById(options.inputValueId);
    bindValueBox(this._valueBox, this);
    this._draw();
  }

  setValue(value) {
    super.setValue(value);
    this._draw();
  }

  _draw() {
    if (this._cursor) {
      const travel = this._height - parseFloat(getComputedStyle(this._cursor).height);
      this._cursor.style.transform = "translate(0px, -" + this._value * travel + "px)";
    }
    if (this._valueBox) {
      this._valueBox.value = this.displayText();
    }
  }
}

class iDraggableInput extends iDraggable {
  constructor(options) {
    super(options);
    this._gearing = 4;
    bindValueBox(this._domElement, this);
    this._domElement.value = this.displayText();
  }

  setValue(value) {
    const element = this._domElement;
    const plain = this.fromNormalized(value);
    if (element.hasAttribute("min") && plain < Number(element.min)) {
      value = this.toNormalized(Number(element.min));
    } else if (element.hasAttribute("max") && plain > Number(element.max)) {
      value = this.toNormalized(Number(element.max));
    }
    super.setValue(value);
    element.value = this.displayText();
  }
}

class iSwitch extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("click", () => {
      this.setValue(this._value === 0 ? 1 : 0);
      blurFocusedElement();
    });
    this._draw();
  }

  setValue(value) {
    super.setValue(value);
    this._draw();
  }

  _draw() {
    if (this._domElement.type === "checkbox") {
      this._domElement.checked = this._value === 1;
    }
  }
}

class iSelect extends iControl {
  constructor(options) {
    super(options);
    // The control fires "change" itself after every new value, with the select
    // already showing it; only a choice of another option is the user's.
    this._domElement.addEventListener("change", () => {
      const chosen = Number(this._domElement.value);
      if (chosen !== Math.round(this.fromNormalized(this._value))) {
        blurFocusedElement();
        this.setValue(this.toNormalized(chosen));
      }
    });
  }

  setValue(value) {
    const clamped = Math.min(1, Math.max(0, value));
    this._domElement.value = String(Math.round(this.fromNormalized(clamped)));
    super.setValue(value);
  }
}

class iRadio extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("click", (event) => {
      blurFocusedElement();
      this.setValue(this.toNormalized(Number(event.target.value)));
    });
  }

  setValue(value) {
    super.setValue(value);
    this._domElement.checked = Number(this._domElement.value) === this.fromNormalized(this._value);
  }
}

class iText extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("input", (event) => {
      this.setValue(this.toNormalized(Number(event.target.value)));
    });
  }

  setValue(value) {
    super.setValue(value);
    this._domElement.value = this.fromNormalized(this._value);
  }
}

// A bar of segments lit up to the level, with a peak segment that holds for a
// while; the level falls back by one unit every 100 ms.
class iSegmentMeter extends iControl {
  constructor(options) {
    super(options);
    this._minVal = Number(options.minVal);
    this._maxVal = Number(options.maxVal);
    const children = Array.from(this._domElement.children);
    this._segments = options.nrSegments ? children.slice(0, options.nrSegments) : children;
    this._level = this._minVal - 1;
    this._peak = this._minVal - 1;
    setInterval(() => this._draw(), 10);
    setInterval(() => {
      if (this._level > this._minVal - 1 && !(this._minVal === 0 && this._level <= 0)) {
        this._level -= 1;
      }
    }, 100);
    setInterval(() => { this._peak = this._minVal - 1; }, 3000);
  }

  setValue(value) {
    const level = Math.min(this._maxVal, Math.floor(value));
    this._level = Math.max(this._level, level);
    this._peak = Math.max(this._peak, level);
  }

  _draw() {
    this._segments.forEach((segment) => {
      const segmentValue = Number(segment.getAttribute("data-value"));
      const lit = segmentValue <= this._level || (this._peak > this._minVal && segmentValue === this._peak);
      segment.classList.toggle("meter-on", lit);
    });
  }
}

const SVG_NS = "http://www.w3.org/2000/svg";
const kNeedleRepaintsAfterSettling = 10;

function svgElement(name, attributes) {
  const element = document.createElementNS(SVG_NS, name);
  Object.entries(attributes).forEach(([key, value]) => element.setAttribute(key, value));
  return element;
}

// An analogue needle meter drawn in SVG; the needle eases towards each new level.
class iNeedleVUMeter extends iControl {
  constructor(options) {
    super(options);
    this._ticks = options.ticks
      ? options.ticks.split(",").map((tick) => parseInt(tick, 10))
      : [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3];
    this._x = options.shape === "lin" ? "lin" : "log";
    this._redifabove = options.redifabove ? parseInt(options.redifabove, 10) : 0;
    this._minVal = this._ticks[0];
    this._maxVal = this._ticks[this._ticks.length - 1];
    this._width = 400;
    this._height = 220;
    this._tickLength = 10;
    this._textOffset = 30;
    this._center = { x: 200, y: 220 };
    this._fps = 60;
    this._envAlpha = Math.pow(0.001, 1 / (0.3 * this._fps));
    this._buildDrawing(options.id);
    this._vuVal = 0;
    this._envVuVal = 0;
    // A page shown again is drawn afresh, the needle with its first drawing.
    document.addEventListener("visibilitychange", () => { this._framesSinceSettled = 0; });
    this._animate();
  }

  _buildDrawing(id) {
    const svg = svgElement("svg", {
      id: id + "-svg",
      viewBox: "0 0 " + this._width + " " + this._height,
      preserveAspectRatio: "xMidYMid meet",
      fill: "none",
    });
    const scale = svgElement("g", { class: "scaleGroup", transform: "translate(60, 50) scale(0.7,1)" });
    this._needleTransform = "translate(" + this._center.x + ", " + this._center.y + ") scale(-1,-1)";
    this._needle = svgElement("g", { class: "needleGroup", transform: this._needleTransform });
    this._needle.appendChild(svgElement("line", {
      class: "needleLine", x1: 0, y1: 0, x2: 0, y2: 200, stroke: "black", "stroke-width": 4,
    }));
    const hub = svgElement("circle", { cx: this._center.x, cy: this._center.y, r: 30, fill: "black" });
    this._ticks.forEach((tick) => {
      const x = this._position(tick);
      const alert = tick > this._redifabove;
      scale.appendChild(svgElement("line", {
        class: alert ? "tick-alert" : "tick",
        x1: x, y1: this._tickLength, x2: x, y2: 2 * this._tickLength,
        stroke: alert ? "red" : "black", "stroke-width": 4,
      }));
      const label = svgElement("text", {
        class: alert ? "label-alert" : "label",
        x: x, y: 2 * this._tickLength + this._textOffset,
        "font-family": "Arial", "font-size": 22, "text-anchor": "middle", fill: alert ? "red" : "black",
      });
      label.textContent = String(tick);
      scale.appendChild(label);
    });
    svg.append(scale, this._needle, hub);
    this._domElement.replaceChildren(svg);
  }

  // Position of a level along the scale, in the scale group's own units.
  _position(level) {
    if (this._x === "lin") {
      return 250 + (3 * level + 1) * 400 / 200;
    }
    return Math.exp(Math.log(1.055) * 2.1 * level) * 400 / 1.5;
  }

  _animate() {
    this._envVuVal = this._vuVal + this._envAlpha * (this._envVuVal - this._vuVal);
    const level = Math.min(this._maxVal, Math.max(this._minVal, this._envVuVal));
    const x = this._position(level) - this._center.x;
    const angle = Math.atan(x / this._center.y) * 180 / Math.PI;
    // A settled needle gives the same text frame after frame; setting it
    // again would repaint the meter for nothing. For a few frames after it
    // settled it is set all the same: the engine's repaints of a needle that
    // stands still draw its anti-aliased edges a shade apart from its first
    // drawing there, and a meter at rest shows them as they always were.
    const transform = this._needleTransform + " rotate(" + angle + ")";
    if (transform !== this._shownTransform) {
      this._shownTransform = transform;
      this._framesSinceSettled = 0;
    }
    if (this._framesSinceSettled <= kNeedleRepaintsAfterSettling) {
      this._needle.setAttribute("transform", transform);
      this._framesSinceSettled += 1;
    }
    requestAnimationFrame(() => this._animate());
  }

  setValue(value) {
    this._vuVal = value;
  }
}

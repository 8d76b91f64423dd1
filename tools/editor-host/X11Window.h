#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Xlib stays out of this header: its macros clash with test frameworks.
struct _XDisplay;
union _XEvent;

namespace editorhost {

// The colour of one pixel.
struct Rgb
{
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// What a window showed at one moment, read back from the X server.
struct Screenshot
{
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  Rgb At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // Writes a binary PPM file.
  bool Save(const char* path) const;
};

// What `window` on `display` shows now, its embedded children included.
Screenshot CaptureWindow(_XDisplay* display, unsigned long window);

// A window of the host on the X display named by $DISPLAY, the parent a
// plug-in editor is embedded in, inside a top-level window of the host with a
// strip of its own below the editor (where a host has its buttons). The host
// keeps the keyboard focus on a hidden window of its own, as GTK hosts do
// under a window manager, and records the keys that reach it. It is mapped
// and focused when the constructor returns; the destructor destroys it and
// closes the connection.
class X11Window
{
public:
  static constexpr int kHostStripHeight = 40;

  // The top-level window's corner is at x, y on the screen; host windows
  // that overlap hide each other's pixels.
  X11Window(int width, int height, int x = 0, int y = 0);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  unsigned long Id() const { return mWindow; }
  // The hidden window that holds the host's focus.
  unsigned long HostFocusId() const { return mHostFocus; }
  void* ParentHandle() const { return reinterpret_cast<void*>(mWindow); }
  // The X connection's descriptor, for a run loop that waits on it, and
  // whether events already read from it wait in the library's queue.
  int ConnectionDescriptor() const;
  bool HasQueuedEvents() const;
  // Handles the X events that have arrived, without blocking, each shown
  // first to the listener when there is one.
  void HandleEvents();
  // Makes a round trip to the server first, so that every event from what
  // it has done until now, for whichever client, has arrived.
  void HandleEventsAfterSync();
  void Listen(std::function<void(_XEvent&)> listener) { mListener = std::move(listener); }
  _XDisplay* Connection() const { return mDisplay; }
  void Resize(int width, int height);
  // Unmaps or maps the host's top-level window, as a host does that hides
  // an editor's window rather than closing it; returns once the server has
  // done it.
  void SetTopLevelShown(bool shown);
  // Destroys the host's windows, the editor's parent among them, as a host
  // does that goes before it closes the editor; returns once the server has
  // done it. Nothing else is asked of the windows after that.
  void Destroy();
  // The size the server holds for the window.
  void Size(int& width, int& height) const;
  // What the window shows now, its embedded children included.
  Screenshot Capture() const;

  // Synthetic input through the XTest extension, in window coordinates.
  void Click(int x, int y);
  void Drag(int fromX, int fromY, int toX, int toY, int steps);
  // Clicks the host's own strip below the editor.
  void ClickHost();
  // Types printable ASCII text, tabs and returns ("\n") on the keyboard,
  // wherever the focus is.
  void Type(const char* text);
  // Shift+Tab, which takes the focus back to the control before.
  void TypeShiftTab();

  // Gives the host's hidden window the keyboard focus, as a window manager
  // and the host do when the host's window becomes the active one.
  void TakeFocus();
  // Gives the keyboard focus to the host's top-level window itself, as a GTK
  // host does that presents its window where no window manager runs.
  void FocusTopLevel();
  // Whether the keyboard focus is in the editor, or still with the host.
  bool EditorHasFocus() const;
  bool HostHasFocus() const;
  // The text of the keys the host has received.
  std::string TypedIntoHost();

private:
  void MovePointer(unsigned long window, int x, int y);
  void ClickAt(unsigned long window, int x, int y);
  void PressKey(unsigned char keycode, bool shifted);
  unsigned long FocusWindow() const;

  _XDisplay* mDisplay = nullptr;
  unsigned long mHost = 0;
  unsigned long mHostFocus = 0;
  unsigned long mWindow = 0;
  std::string mTypedIntoHost;
  std::function<void(_XEvent&)> mListener;
};

} // namespace editorhost

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Xlib stays out of this header: its macros clash with test frameworks.
struct _XDisplay;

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

// A top-level window of the host on the X display named by $DISPLAY, the
// parent a plug-in editor is embedded in. It is mapped when the constructor
// returns; the destructor destroys it and closes the connection.
class X11Window
{
public:
  X11Window(int width, int height);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  unsigned long Id() const { return mWindow; }
  void* ParentHandle() const { return reinterpret_cast<void*>(mWindow); }
  // The X connection's descriptor, for a run loop that waits on it.
  int ConnectionDescriptor() const;
  // Handles the X events that have arrived, without blocking.
  void HandleEvents();
  void Resize(int width, int height);
  // The size the server holds for the window.
  void Size(int& width, int& height) const;
  // What the window shows now, its embedded children included.
  Screenshot Capture() const;

  // Synthetic input through the XTest extension, in window coordinates.
  void Click(int x, int y);
  void Drag(int fromX, int fromY, int toX, int toY, int steps);

private:
  void MovePointer(int x, int y);

  _XDisplay* mDisplay = nullptr;
  unsigned long mWindow = 0;
};

} // namespace editorhost

#include "X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <stdexcept>

namespace editorhost {

bool Screenshot::Save(const char* path) const
{
  std::FILE* file = std::fopen(path, "wb");
  if (!file)
    return false;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  const bool ok = std::fwrite(pixels.data(), sizeof(Rgb), pixels.size(), file) == pixels.size();
  return std::fclose(file) == 0 && ok;
}

X11Window::X11Window(int width, int height)
{
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
    throw std::runtime_error("cannot open the X display");
  const int screen = DefaultScreen(mDisplay);
  mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, unsigned(width), unsigned(height), 0,
                                BlackPixel(mDisplay, screen), BlackPixel(mDisplay, screen));
  XSelectInput(mDisplay, mWindow, StructureNotifyMask);
  XMapWindow(mDisplay, mWindow);
  for (XEvent event;;)
  {
    XNextEvent(mDisplay, &event);
    if (event.type == MapNotify && event.xmap.window == mWindow)
      break;
  }
}

int X11Window::ConnectionDescriptor() const { return ConnectionNumber(mDisplay); }

X11Window::~X11Window()
{
  XDestroyWindow(mDisplay, mWindow);
  XCloseDisplay(mDisplay);
}

void X11Window::HandleEvents()
{
  while (XPending(mDisplay) > 0)
  {
    XEvent event;
    XNextEvent(mDisplay, &event);
  }
}

void X11Window::Resize(int width, int height)
{
  XResizeWindow(mDisplay, mWindow, unsigned(width), unsigned(height));
  XSync(mDisplay, False);
}

void X11Window::Size(int& width, int& height) const
{
  XWindowAttributes attributes{};
  XGetWindowAttributes(mDisplay, mWindow, &attributes);
  width = attributes.width;
  height = attributes.height;
}

Screenshot X11Window::Capture() const
{
  Screenshot shot;
  Size(shot.width, shot.height);
  XImage* image =
    XGetImage(mDisplay, mWindow, 0, 0, unsigned(shot.width), unsigned(shot.height), AllPlanes, ZPixmap);
  if (!image)
    throw std::runtime_error("cannot read the window's pixels");
  shot.pixels.reserve(size_t(shot.width) * size_t(shot.height));
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
    {
      const unsigned long pixel = XGetPixel(image, x, y);
      shot.pixels.push_back({uint8_t((pixel & image->red_mask) >> 16), uint8_t((pixel & image->green_mask) >> 8),
                             uint8_t(pixel & image->blue_mask)});
    }
  XDestroyImage(image);
  return shot;
}

void X11Window::MovePointer(int x, int y)
{
  Window child;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(mDisplay, -1, rootX, rootY, CurrentTime);
  XSync(mDisplay, False);
}

void X11Window::Click(int x, int y)
{
  MovePointer(x, y);
  XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
  XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
  XSync(mDisplay, False);
}

void X11Window::Drag(int fromX, int fromY, int toX, int toY, int steps)
{
  MovePointer(fromX, fromY);
  XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
  XSync(mDisplay, False);
  for (int i = 1; i <= steps; ++i)
    MovePointer(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
  XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
  XSync(mDisplay, False);
}

} // namespace editorhost

/*
 * Gives the module checks a top-level window to open a plug-in's editor in, and checks what the
 * editor did there. The constructor registers a window class that uses the default window
 * procedure, then shows a window with room for twice the editor's size. The destructor destroys
 * that window and unregisters the class. CheckOpenEditor first confirms the host window's DPI. It
 * then compares the resize requests and held size the caller recorded against the size scaled for
 * that DPI, and reads the editor child's pixels to measure its text. CheckClosedEditor needs the
 * editor handle captured before closing.
 */
#include "EditorHostWindow.h"

#include <cstdint>

namespace tavrel::wintest {

namespace {

constexpr wchar_t kHostWindowClass[] = L"tavrel test host editor";
constexpr SIZE kEditorSize{800, 600};
// The text's rows at scale 1 span at least this many pixels (a 16-pixel
// font: ascenders down to the comma's tail).
constexpr int kMinimumTextRows = 11;

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

unsigned DpiOf(HWND window)
{
  // GetDpiForWindow is looked up by name at run time, so the check still runs where user32 lacks
  // it; in that case the result is 0.
  const auto getDpi = reinterpret_cast<GetDpiForWindowFunction>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return getDpi ? getDpi(window) : 0;
}

SIZE ClientSize(HWND window)
{
  RECT client{};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

bool operator==(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }

std::string Text(SIZE size) { return std::to_string(size.cx) + " by " + std::to_string(size.cy); }

std::string Text(const std::vector<SIZE>& sizes)
{
  // An empty list gives "none". Otherwise the first size goes in without a comma, so two sizes
  // read "800 by 600, 1200 by 900".
  std::string text = sizes.empty() ? "none" : "";
  for (const SIZE size : sizes)
    text += (text.empty() ? "" : ", ") + Text(size);
  return text;
}

// How many rows, from the first to the last, hold anything but the
// background once the window has painted itself; 0 for a blank window.
int TextRows(HWND window)
{
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  const SIZE size = ClientSize(window);
  const HDC windowDc = GetDC(window);
  const HDC memory = CreateCompatibleDC(windowDc);
  BITMAPINFO info{};
  // A negative height makes the section top-down, so row y starts at pixels[y * width]. At 32 bits
  // per pixel the rows need no padding.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, size.cx, size.cy, windowDc, 0, 0, SRCCOPY);
  // Makes sure the blit has reached the section's memory before the pixels are read.
  GdiFlush();

  const auto* pixels = static_cast<const uint32_t*>(bits);
  int first = -1;
  int last = -1;
  // The top-left pixel stands for the background. If the section failed, bits is null, no row is
  // read and the result is 0.
  for (int y = 0; bits && y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x)
      if (pixels[y * size.cx + x] != pixels[0])
      {
        first = first < 0 ? y : first;
        last = y;
        break;
      }

  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, windowDc);
  return first < 0 ? 0 : last - first + 1;
}

} // namespace

EditorHostWindow::EditorHostWindow()
{
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kHostWindowClass;
  RegisterClassW(&windowClass);
  // Room for the editor at twice its size; what the parent does not show
  // of a child is never painted.
  RECT frame{0, 0, 2 * kEditorSize.cx, 2 * kEditorSize.cy};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  mWindow = CreateWindowExW(0, kHostWindowClass, L"editor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            windowClass.hInstance, nullptr);
  ShowWindow(mWindow, SW_SHOWNORMAL);
}

EditorHostWindow::~EditorHostWindow()
{
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  DestroyWindow(mWindow);
  UnregisterClassW(kHostWindowClass, GetModuleHandleW(nullptr));
}

void CheckOpenEditor(CheckLog& log, const std::string& label, const EditorHostWindow& host, unsigned dpi,
                     const EditorOpening& opening)
{
  if (!log.Expect(host.Handle() && DpiOf(host.Handle()) == dpi,
                  label + "the host's window is at " + std::to_string(dpi) + " DPI"))
    return;
  const double scale = dpi / 96.0;
  // At 144 DPI the scale is 1.5 and the editor should be 1200 by 900; the cast truncates any
  // fraction.
  const SIZE scaled{LONG(kEditorSize.cx * scale), LONG(kEditorSize.cy * scale)};
  const std::vector<SIZE> expectedRequests = dpi > 96 ? std::vector<SIZE>{scaled} : std::vector<SIZE>{};

  log.Expect(opening.resizeRequests.size() == expectedRequests.size() &&
               (expectedRequests.empty() || opening.resizeRequests[0] == expectedRequests[0]),
             label + "the host is asked for " + Text(expectedRequests) + "; got " + Text(opening.resizeRequests));
  log.Expect(opening.heldSize == kEditorSize,
             label + "the plug-in holds " + Text(kEditorSize) + " once open; got " + Text(opening.heldSize));

  const HWND editor = host.EditorChild();
  if (!log.Expect(editor != nullptr && IsWindowVisible(editor), label + "the editor's window shows in the host's"))
    return;
  const SIZE size = ClientSize(editor);
  log.Expect(size == scaled, label + "the editor's window is " + Text(scaled) + "; got " + Text(size));
  const int rows = TextRows(editor);
  // At scale 1.5 the text must span at least 16.5 rows, so 17. It must also span fewer than a
  // quarter of 900, so under 225 rows.
  log.Expect(rows >= kMinimumTextRows * scale && rows < size.cy / 4,
             label + "the editor's window shows one line of text at its scale; its rows span " + std::to_string(rows));
}

void CheckClosedEditor(CheckLog& log, const std::string& label, const EditorHostWindow& host, HWND editorWindow)
{
  // The handle was taken before closing. Requiring it to be non-null keeps an editor that never
  // had a window from passing.
  log.Expect(editorWindow && !IsWindow(editorWindow) && !host.EditorChild(),
             label + "closing destroys the editor's window");
}

} // namespace tavrel::wintest

#include "iplug/editor/EditorWindow.h"

#include "iplug/editor/EditorScale.h"
#include "iplug/editor/PlatformWebView.h"
#include "iplug/editor/WebViewEditorDelegate.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace iplug {

namespace {

// This build carries no WebView2, so the editor's window, and a line on
// standard error, say what it would need instead of showing the page; the
// host's own controls still reach every parameter.
constexpr char kNoWebViewText[] = "The editor needs the WebView2 runtime, which this build does not include.";
constexpr wchar_t kWindowClass[] = L"iplug editor without web view";
constexpr int kTextPixelsAtScale1 = 16;

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

// Windows 10 (1607) and later have it; older systems scale nothing.
GetDpiForWindowFunction SystemGetDpiForWindow()
{
  static const GetDpiForWindowFunction function = [] {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<GetDpiForWindowFunction>(
                      reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                  : nullptr;
  }();
  return function;
}

double ScaleOfWindow(HWND window)
{
  const GetDpiForWindowFunction getDpi = SystemGetDpiForWindow();
  return EditorScaleForDpi(getDpi ? std::optional<unsigned>(getDpi(window)) : std::nullopt);
}

// The window procedure belongs to this module; the class is registered
// under it while an editor is open and unregistered after the last one
// closes, so no class outlives a module the host unloads.
HINSTANCE ThisModule()
{
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

LRESULT CALLBACK PlaceholderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  if (message != WM_PAINT)
    return DefWindowProcW(window, message, wParam, lParam);

  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  const HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtrW(window, GWLP_USERDATA));
  const HGDIOBJ previousFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  DrawTextA(dc, kNoWebViewText, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, previousFont);
  EndPaint(window, &paint);
  return 0;
}

// Stands where the web view would be: it only follows the bounds the
// editor gives it, so the window takes the scaled size as a web view would.
class PlaceholderView : public PlatformWebView
{
public:
  explicit PlaceholderView(HWND window) : mWindow(window) {}

  WebEngine Engine() const override { return WebEngine::WebView2; }
  void AddScriptToEveryDocument(const std::string&, ScriptTime) override {}
  void LoadHTML(const char*) override {}
  void EvaluateJavaScript(const std::string&) override {}
  void SetBounds(int x, int y, int width, int height) override
  {
    SetWindowPos(mWindow, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }

private:
  HWND mWindow;
};

// A plain child of the host's window, with one line of text at the
// parent's scale.
class PlaceholderEditorWindow : public EditorWindow
{
public:
  PlaceholderEditorWindow(WebViewEditorDelegate& editor, HWND parent)
    : mEditor(editor)
  {
    const HINSTANCE module = ThisModule();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PlaceholderProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);

    const double scale = ScaleOfWindow(parent);
    mFont = CreateFontW(-int(std::lround(kTextPixelsAtScale1 * scale)), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
    mWindow = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                              mEditor.GetEditorWidth(), mEditor.GetEditorHeight(), parent, nullptr, module, mFont);
    if (mWindow)
    {
      std::fprintf(stderr, "%s\n", kNoWebViewText);
      mEditor.OpenEditor(std::make_unique<PlaceholderView>(mWindow), scale);
    }
    else
      std::fprintf(stderr, "The editor's window could not be created (Windows error %lu).\n", GetLastError());
  }

  ~PlaceholderEditorWindow() override
  {
    mEditor.CloseEditor();
    if (mWindow)
      DestroyWindow(mWindow);
    if (mFont)
      DeleteObject(mFont);
    // Fails, harmlessly, while another editor of this module is open.
    UnregisterClassW(kWindowClass, ThisModule());
  }

  int EventDescriptor() const override { return -1; }
  // The window's messages come through the host's own message loop.
  void HandleEvents() override {}
  void SetSize(int width, int height) override { mEditor.SetWebViewBounds(0, 0, width, height); }

private:
  WebViewEditorDelegate& mEditor;
  HFONT mFont = nullptr;
  HWND mWindow = nullptr;
};

} // namespace

std::unique_ptr<EditorWindow> EditorWindow::Open(WebViewEditorDelegate& editor, void* parent)
{
  return std::make_unique<PlaceholderEditorWindow>(editor, static_cast<HWND>(parent));
}

// The window here starts nothing that could outlive it.
void EditorWindow::EndLeftoversOf(const WebViewEditorDelegate&) {}

} // namespace iplug

#pragma once
#include <memory>

namespace iplug {

class WebViewEditorDelegate;

// The editor inside the host's window: what each platform puts into the
// window a host hands over (an X11 window id on Linux, an HWND on Windows)
// so that the page shows there. Both format adapters open and close the
// editor through this, and drive it from the host's UI thread. Each platform
// builds its own in EditorWindow_<platform>.cpp.
class EditorWindow
{
public:
  // Opens the editor of `editor` inside `parent`, at the size the editor
  // holds. It never fails: where the page cannot be shown, the window stays
  // without it, one line on standard error says why, and the plug-in goes on
  // working without its page.
  static std::unique_ptr<EditorWindow> Open(WebViewEditorDelegate& editor, void* parent);

  // Closes the editor. What the window started is asked to end, and ends
  // on its own; nothing waits for it.
  virtual ~EditorWindow() = default;
  // The instance of `editor` is ending: whatever its windows started that is
  // still ending is ended at once, so that nothing of it outlives it.
  static void EndLeftoversOf(const WebViewEditorDelegate& editor);
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  // A descriptor that becomes readable when the window has something for the
  // host's UI thread, for hosts that watch descriptors; -1 when it has none.
  virtual int EventDescriptor() const = 0;
  // Handles, on the host's UI thread and without blocking, whatever has
  // arrived for the editor. Hosts call it when the descriptor is readable
  // and on their regular editor tick.
  virtual void HandleEvents() = 0;
  // The host has given the editor's window this size.
  virtual void SetSize(int width, int height) = 0;

protected:
  EditorWindow() = default;
};

} // namespace iplug

#pragma once
#include "CheckLog.h"

#include <windows.h>

#include <string>
#include <vector>

namespace tavrel::wintest {

// A top-level window of this host that holds a plug-in's editor, as a
// host's editor window does.
class EditorHostWindow
{
public:
  EditorHostWindow();
  ~EditorHostWindow();
  EditorHostWindow(const EditorHostWindow&) = delete;
  EditorHostWindow& operator=(const EditorHostWindow&) = delete;

  HWND Handle() const { return mWindow; }
  // The editor's own window inside it; null when there is none.
  HWND EditorChild() const { return GetWindow(mWindow, GW_CHILD); }

private:
  HWND mWindow;
};

// One opening of an editor as the host saw it: the sizes the plug-in asked
// the host for, and the size it gives the host once it is open.
struct EditorOpening
{
  std::vector<SIZE> resizeRequests;
  SIZE heldSize;
};

// Checks an open editor against what the DPI of its parent calls for: the
// host is asked for the scaled size above 96 DPI only, the editor's window
// takes the scaled size and shows its line of text at that scale, and the
// plug-in holds its unscaled size again.
void CheckOpenEditor(CheckLog& log, const std::string& label, const EditorHostWindow& host, unsigned dpi,
                     const EditorOpening& opening);

// Checks that closing took the editor's window away.
void CheckClosedEditor(CheckLog& log, const std::string& label, const EditorHostWindow& host, HWND editorWindow);

} // namespace tavrel::wintest

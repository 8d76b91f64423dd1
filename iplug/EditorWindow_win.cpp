#include "iplug/EditorWindow.h"

namespace iplug {

namespace {

// This build has no web view, so the editor puts nothing into the host's
// window.
class EmptyEditorWindow : public EditorWindow
{
public:
  int EventDescriptor() const override { return -1; }
  void HandleEvents() override {}
  void SetSize(int, int) override {}
};

} // namespace

std::unique_ptr<EditorWindow> EditorWindow::Open(WebViewEditorDelegate&, void*)
{
  return std::make_unique<EmptyEditorWindow>();
}

} // namespace iplug

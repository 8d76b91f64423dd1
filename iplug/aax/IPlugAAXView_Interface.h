#pragma once
#include "sdk/aax/HostInterfaces.h"

namespace iplug {

// The plug-in's hold on the host's window around its editor: the container
// is known while the host shows the editor, and editor size changes go to it.
class IPlugAAXView_Interface
{
public:
  void SetViewContainer(aaxlite::IViewContainer* container) { mViewContainer = container; }
  aaxlite::IViewContainer* GetViewContainer() const { return mViewContainer; }

  void ResizeViewContainer(int width, int height)
  {
    if (mViewContainer)
      mViewContainer->SetViewSize(width, height);
  }

  // The editor draws no highlight around a parameter's control.
  void SetControlHighlightInfo(const char*, bool, int32_t) {}

private:
  aaxlite::IViewContainer* mViewContainer = nullptr;
};

} // namespace iplug

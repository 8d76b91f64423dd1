#pragma once
#include "iplug/editor/WebViewEditorDelegate.h"

// Tags shared with the page: control tags for the meters, message tags for
// the documents and requests that travel between the plug-in and the page.
namespace tavrel {

enum ControlTags
{
  kCtrlTagInputLevel = 1,
  kCtrlTagOutputLevel = 2,
  kCtrlTagGainChange = 3,
};

enum MessageTags
{
  kMsgTagParamDescription = iplug::WebViewEditorDelegate::kParamDescriptionMsgTag,
  kMsgTagPluginInfo = -2,
  kMsgTagUserPresetList = 200,
  kMsgTagLoadFactoryPreset = 100,
  kMsgTagLoadUserPreset = 101,
  kMsgTagSaveUserPreset = 102,
  kMsgTagUiMode = 999,
  kMsgTagResizeEditor = -99,
};

} // namespace tavrel

#pragma once

namespace iplug {

// Who changed a parameter; handed to the parameter-change hooks.
enum ChangeSource
{
  kReset = 0,        // the run over all parameters when a host initialises an instance
  kHost = 1,         // host automation
  kPresetRecall = 2, // a restored state or preset
  kUI = 3,           // the plug-in's own code or the page
};

} // namespace iplug

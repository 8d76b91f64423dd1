#pragma once

namespace iplug {

// What a format entry hands to the plug-in's constructor. Only the VST 2.4
// entry has something to pass: the host's callback.
struct InstanceInfo
{
  void* hostCallback = nullptr;
};

} // namespace iplug

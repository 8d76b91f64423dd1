#pragma once
#include "iplug/IPlugAPIBase.h"
#include "iplug/IPlugProcessor.h"
#include "iplug/InstanceInfo.h"

namespace iplug {

// The plug-in base without a host format: what the unit tests and our own
// tools drive directly. The host is whoever calls the setters.
class IPlugHeadless : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugHeadless(const InstanceInfo&, const Config& config)
    : IPlugAPIBase(config)
    , IPlugProcessor(config)
  {
  }
};

} // namespace iplug

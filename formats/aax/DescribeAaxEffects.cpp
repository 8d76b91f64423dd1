#include "formats/aax/AaxDescription.h"

#include "core/PluginConfig.h"
#include "iplug/aax/IPlugAAX.h"
#include "sdk/aax/HostServices.h"
#include "sdk/aax/PluginDescription.h"

#include <algorithm>
#include <string>

using namespace aaxlite;

namespace {

constexpr const char* kAssertion = "err == AAX_SUCCESS";

// Each line of the plug-in name is one name; an empty line ends the list.
// Only the effect's own result counts.
AAX_Result AddNames(ICollection& collection, IEffectDescriptor& effect)
{
  AAX_Result err = AAX_SUCCESS;
  const std::string name = tavrel::kPluginName;
  size_t start = 0;
  while (start < name.size())
  {
    const size_t end = std::min(name.find('\n', start), name.size());
    if (end == start)
      break;
    const std::string piece = name.substr(start, end - start);
    err |= effect.AddName(piece.c_str());
    collection.AddPackageName(piece.c_str());
    start = end + 1;
  }
  return err;
}

} // namespace

// Failed steps are gathered rather than ending the description, so the host
// hears of each; the effect is registered only when every step succeeded.
AAX_Result DescribeAaxEffects(ICollection* collection)
{
  IEffectDescriptor* effect = collection->NewDescriptor();
  if (!effect)
    return AAX_ERROR_NULL_OBJECT;

  AAX_Result err = AddNames(*collection, *effect);
  err |= effect->AddCategory(kCategoryDynamics);

  iplug::ChannelIOConfig configs[tavrel::aax::kNumConfigs];
  const int nConfigs = iplug::ParseChannelIO(tavrel::kChannelIO, configs, tavrel::aax::kNumConfigs);
  for (int n = 0; n < nConfigs; ++n)
  {
    iplug::AaxSetupInfo info;
    tavrel::aax::FillAaxSetupInfo(configs[n], tavrel::aax::kTypeIds[n], tavrel::aax::kTypeIds[n + 2], info);
    err |= iplug::DescribeAaxComponent(*effect, info);
    if (err != AAX_SUCCESS)
      Assert(kAssertion);
  }

  err |= effect->AddProcPtr(reinterpret_cast<void*>(&iplug::IPlugAAX::Create), ProcPtrId::EffectParameters);
  err |= effect->AddProcPtr(reinterpret_cast<void*>(&iplug::IPlugAAX::CreateEditor), ProcPtrId::EffectGUI);

  if (err == AAX_SUCCESS)
  {
    err = collection->AddEffect(tavrel::aax::kEffectId, effect);
    if (err != AAX_SUCCESS)
      Assert(kAssertion);
  }
  else
    Assert(kAssertion);

  collection->SetManufacturerName(tavrel::kMfrName);
  collection->SetPackageVersion(uint32_t(tavrel::kVersion));
  return err;
}

/*
 * Turns one AaxSetupInfo into a component that the effect registers: the fixed audio fields, the
 * MIDI and transport nodes asked for, a property map of IDs, stem formats and options, and the
 * shared render procedure. Each step's result code is OR-ed into one, so a failing step does not
 * stop later ones; only a missing descriptor or property map ends the work early.
 */
#include "iplug/aax/AaxSetupInfo.h"

#include "iplug/aax/IPlugAAX.h"

namespace iplug {

using namespace aaxlite;

namespace {

AAX_Result AddNode(IComponentDescriptor& component, const AaxNode& node, MidiNodeType type)
{
  // A node not marked needed adds nothing and counts as success.
  return node.needed ? component.AddMIDINode(type, node.name.c_str(), node.mask) : AAX_SUCCESS;
}

AAX_Result AddProperties(IPropertyMap& p, const AaxSetupInfo& info)
{
  AAX_Result err = AAX_SUCCESS;
  err |= p.AddProperty(Property::ManufacturerId, int32_t(info.manufacturerId));
  err |= p.AddProperty(Property::ProductId, int32_t(info.productId));
  err |= p.AddProperty(Property::NativePlugInId, int32_t(info.nativeTypeId));
  err |= p.AddProperty(Property::AudioSuitePlugInId, int32_t(info.audioSuiteTypeId));
  err |= p.AddProperty(Property::InputStemFormat, int32_t(info.inputStem));
  err |= p.AddProperty(Property::OutputStemFormat, int32_t(info.outputStem));
  // Hybrid stem formats and the side-chain input are declared only when set, so an unused feature
  // gets no property at all.
  if (info.hybridInputStem != kStemFormatNone)
    err |= p.AddProperty(Property::HybridInputStemFormat, int32_t(info.hybridInputStem));
  if (info.hybridOutputStem != kStemFormatNone)
    err |= p.AddProperty(Property::HybridOutputStemFormat, int32_t(info.hybridOutputStem));
  if (info.sideChainInput)
    err |= p.AddProperty(Property::SideChainInput, 1);
  err |= p.AddProperty(Property::LatencyContribution, info.latency);
  err |= p.AddProperty(Property::CanBypass, info.canBypass ? 1 : 0);
  if (info.flag151)
    err |= p.AddProperty(Property::Flag151, 1);
  err |= p.AddProperty(Property::Flag300, 1);
  // Multi-mono support is stated only when it is turned off.
  if (!info.multiMonoSupported)
    err |= p.AddProperty(Property::MultiMonoSupport, 0);
  if (info.transport.needed)
    err |= p.AddProperty(Property::UsesTransport, 1);
  return err;
}

} // namespace

AAX_Result DescribeAaxComponent(IEffectDescriptor& effect, const AaxSetupInfo& info)
{
  IComponentDescriptor* component = effect.NewComponentDescriptor();
  if (!component)
    return AAX_ERROR_NULL_OBJECT;

  AAX_Result err = AAX_SUCCESS;
  err |= component->AddAudioIn();
  err |= component->AddAudioOut();
  err |= component->AddAudioBufferLength();
  err |= component->AddEffectField();
  err |= AddNode(*component, info.globalMidi, MidiNodeType::Global);
  err |= AddNode(*component, info.inputMidi, MidiNodeType::LocalInput);
  err |= AddNode(*component, info.outputMidi, MidiNodeType::LocalOutput);
  err |= AddNode(*component, info.transport, MidiNodeType::Transport);

  IPropertyMap* properties = component->NewPropertyMap();
  if (!properties)
    return err | AAX_ERROR_NULL_OBJECT;
  err |= AddProperties(*properties, info);
  // Every component renders through the static RenderAudio, which finds each instance from the
  // effect in its render context.
  err |= component->AddProcessProc(&IPlugAAX::RenderAudio, properties);
  err |= effect.AddComponent(component);
  return err;
}

} // namespace iplug

#pragma once
#include "sdk/aax/AaxResult.h"
#include "sdk/aax/AaxTypes.h"
#include "sdk/aax/RenderContext.h"

namespace aaxlite {

class IEffectGUI;

using CreateEffectParametersProc = IEffectParameters* (*)();
using CreateEffectGUIProc = IEffectGUI* (*)();

// The host's side of a plug-in's description. The host implements these and
// owns every object they hand out; the plug-in only fills them in.
class IPropertyMap
{
public:
  virtual ~IPropertyMap() = default;
  virtual AAX_Result AddProperty(Property property, int32_t value) = 0;
};

// One processing configuration of an effect.
class IComponentDescriptor
{
public:
  virtual ~IComponentDescriptor() = default;
  virtual AAX_Result AddAudioIn() = 0;
  virtual AAX_Result AddAudioOut() = 0;
  virtual AAX_Result AddAudioBufferLength() = 0;
  virtual AAX_Result AddEffectField() = 0;
  virtual AAX_Result AddMIDINode(MidiNodeType type, const char* name, uint32_t mask) = 0;
  virtual IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc(RenderCallback render, IPropertyMap* properties) = 0;
};

class IEffectDescriptor
{
public:
  virtual ~IEffectDescriptor() = default;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(IComponentDescriptor* component) = 0;
  // `proc` is the factory function the ID names (the Create*Proc types).
  virtual AAX_Result AddProcPtr(void* proc, ProcPtrId id) = 0;
};

// Everything one plug-in module registers with the host.
class ICollection
{
public:
  virtual ~ICollection() = default;
  virtual IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectId, IEffectDescriptor* effect) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};

} // namespace aaxlite

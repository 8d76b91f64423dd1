/*
 * Fake host objects that record what an AAX-style plug-in registers and asks for, so tests can
 * inspect it afterwards. A collection hands out effect descriptors, each effect hands out
 * component descriptors, and each component hands out property maps. Every maker keeps ownership
 * in a private list of unique pointers, so the raw pointers given to the plug-in and stored in the
 * recorded lists stay valid while the maker lives. AddCategory and AddEffect answer with results a
 * test sets, NewDescriptor can give null, and every other call answers AAX_SUCCESS. ChunkRecord
 * keeps a chunk header and its data in one byte buffer.
 */
#include "AaxTestHost.h"

#include <cstring>
#include <new>

namespace tavrel::test {

using namespace aaxlite;

AAX_Result RecordingPropertyMap::AddProperty(Property property, int32_t value)
{
  // A second value for the same property replaces the first.
  values[property] = value;
  return AAX_SUCCESS;
}

AAX_Result RecordingComponent::AddAudioIn()
{
  audioIn = true;
  return AAX_SUCCESS;
}

AAX_Result RecordingComponent::AddAudioOut()
{
  audioOut = true;
  return AAX_SUCCESS;
}

AAX_Result RecordingComponent::AddAudioBufferLength()
{
  bufferLength = true;
  return AAX_SUCCESS;
}

AAX_Result RecordingComponent::AddEffectField()
{
  effectField = true;
  return AAX_SUCCESS;
}

AAX_Result RecordingComponent::AddMIDINode(MidiNodeType type, const char* name, uint32_t mask)
{
  // Nodes keep the order in which they were added, and duplicates are kept.
  nodes.push_back({type, name, mask});
  return AAX_SUCCESS;
}

IPropertyMap* RecordingComponent::NewPropertyMap()
{
  // The map stays owned here, so the pointer the plug-in gets stays valid while this component
  // lives.
  mMaps.push_back(std::make_unique<RecordingPropertyMap>());
  return mMaps.back().get();
}

AAX_Result RecordingComponent::AddProcessProc(RenderCallback renderProc, IPropertyMap* map)
{
  render = renderProc;
  // Only the last callback and map are kept; the cast expects a map made by NewPropertyMap.
  properties = static_cast<const RecordingPropertyMap*>(map);
  return AAX_SUCCESS;
}

AAX_Result RecordingEffect::AddName(const char* name)
{
  names.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result RecordingEffect::AddCategory(uint32_t category)
{
  categories.push_back(category);
  // The category is recorded even when the answer set by the test is a failure.
  return categoryResult;
}

IComponentDescriptor* RecordingEffect::NewComponentDescriptor()
{
  mMade.push_back(std::make_unique<RecordingComponent>());
  return mMade.back().get();
}

AAX_Result RecordingEffect::AddComponent(IComponentDescriptor* component)
{
  components.push_back(static_cast<const RecordingComponent*>(component));
  return AAX_SUCCESS;
}

AAX_Result RecordingEffect::AddProcPtr(void* proc, ProcPtrId id)
{
  procs[id] = proc;
  return AAX_SUCCESS;
}

CreateEffectParametersProc RecordingEffect::EffectFactory() const
{
  // at throws std::out_of_range when the plug-in registered no pointer under this id.
  return reinterpret_cast<CreateEffectParametersProc>(procs.at(ProcPtrId::EffectParameters));
}

CreateEffectGUIProc RecordingEffect::EditorFactory() const
{
  return reinterpret_cast<CreateEffectGUIProc>(procs.at(ProcPtrId::EffectGUI));
}

IEffectDescriptor* RecordingCollection::NewDescriptor()
{
  // With givesDescriptors false every request gets null and nothing is made.
  if (!givesDescriptors)
    return nullptr;
  mMade.push_back(std::make_unique<RecordingEffect>());
  // Each new effect takes the collection's category answer, so a test sets it once on the
  // collection before description starts.
  mMade.back()->categoryResult = categoryResult;
  return mMade.back().get();
}

AAX_Result RecordingCollection::AddEffect(const char* effectId, IEffectDescriptor* effect)
{
  // A refused effect is not recorded, so effects lists only those that got AAX_SUCCESS.
  if (addEffectResult == AAX_SUCCESS)
    effects.emplace_back(effectId, static_cast<const RecordingEffect*>(effect));
  return addEffectResult;
}

AAX_Result RecordingCollection::AddPackageName(const char* name)
{
  packageNames.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result RecordingCollection::SetManufacturerName(const char* name)
{
  manufacturerName = name;
  return AAX_SUCCESS;
}

AAX_Result RecordingCollection::SetPackageVersion(uint32_t version)
{
  packageVersion = version;
  return AAX_SUCCESS;
}

AAX_Result TestController::GetSampleRate(double* rate) const
{
  *rate = sampleRate;
  return AAX_SUCCESS;
}

AAX_Result TestController::GetInputStemFormat(StemFormat* format) const
{
  *format = inputStem;
  return AAX_SUCCESS;
}

AAX_Result TestController::GetOutputStemFormat(StemFormat* format) const
{
  *format = outputStem;
  return AAX_SUCCESS;
}

AAX_Result TestController::PostSetValueRequest(const char* paramId, double normalizedValue)
{
  // Requests keep their order, so a test can count them or check their sequence.
  setRequests.emplace_back(paramId, normalizedValue);
  return AAX_SUCCESS;
}

AAX_Result TestController::PostTouchRequest(const char* paramId)
{
  // Touches and releases share one list, so their order against each other is kept.
  gestures.push_back(std::string("touch ") + paramId);
  return AAX_SUCCESS;
}

AAX_Result TestController::PostReleaseRequest(const char* paramId)
{
  gestures.push_back(std::string("release ") + paramId);
  return AAX_SUCCESS;
}

AAX_Result TestTransport::IsTransportPlaying(bool* isPlaying) const
{
  *isPlaying = playing;
  return AAX_SUCCESS;
}

AAX_Result TestViewContainer::SetViewSize(int32_t width, int32_t height)
{
  sizes.emplace_back(width, height);
  return AAX_SUCCESS;
}

ChunkRecord::ChunkRecord(int dataSize)
  : mBytes(sizeof(PlugInChunk) + size_t(dataSize))
{
  // Builds the header at the front of the buffer; the dataSize bytes after it are zero from the
  // vector's construction.
  new (mBytes.data()) PlugInChunk;
}

std::vector<uint8_t> ChunkRecord::Data() const
{
  const auto& chunk = *reinterpret_cast<const PlugInChunk*>(mBytes.data());
  const uint8_t* data = ChunkData(chunk);
  // Copies chunk.size bytes starting right behind the header.
  return std::vector<uint8_t>(data, data + chunk.size);
}

void ChunkRecord::SetData(const std::vector<uint8_t>& data)
{
  // Resizing can move the buffer, so a reference from Get taken before this call may no longer
  // point into it; 100 data bytes give a buffer of sizeof(PlugInChunk) + 100.
  mBytes.resize(sizeof(PlugInChunk) + data.size());
  // The size field is set before the copy so ChunkData and Data agree on the length.
  Get().size = int32_t(data.size());
  std::memcpy(ChunkData(Get()), data.data(), data.size());
}

} // namespace tavrel::test

/*
 * Declares the recording fakes a test hands to an AAX-style plug-in: description objects that
 * record its registration, host services that log assertions and traces, and per-instance
 * controller, transport and view container objects. Their public fields are both the conditions a
 * test sets beforehand and the records it reads afterwards. Private lists own the objects made on
 * the plug-in's behalf, so the raw pointers in the public lists stay valid as long as their maker.
 */
#pragma once
#include "sdk/aax/Description.h"
#include "sdk/aax/IEffectGUI.h"
#include "sdk/aax/IEffectParameters.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {

// A description collection that records what a plug-in registers. Each
// request answers `AAX_SUCCESS` unless a test has set a failure for it.
struct RecordedNode
{
  aaxlite::MidiNodeType type;
  std::string name;
  uint32_t mask;
};

class RecordingPropertyMap : public aaxlite::IPropertyMap
{
public:
  aaxlite::AAX_Result AddProperty(aaxlite::Property property, int32_t value) override;
  // One entry per property, holding the last value added.
  std::map<aaxlite::Property, int32_t> values;
};

class RecordingComponent : public aaxlite::IComponentDescriptor
{
public:
  aaxlite::AAX_Result AddAudioIn() override;
  aaxlite::AAX_Result AddAudioOut() override;
  aaxlite::AAX_Result AddAudioBufferLength() override;
  aaxlite::AAX_Result AddEffectField() override;
  aaxlite::AAX_Result AddMIDINode(aaxlite::MidiNodeType type, const char* name, uint32_t mask) override;
  aaxlite::IPropertyMap* NewPropertyMap() override;
  aaxlite::AAX_Result AddProcessProc(aaxlite::RenderCallback render, aaxlite::IPropertyMap* properties) override;

  // Each flag turns true when its matching Add call arrives and never goes back.
  bool audioIn = false;
  bool audioOut = false;
  bool bufferLength = false;
  bool effectField = false;
  std::vector<RecordedNode> nodes;
  // Null until AddProcessProc, then the last callback given.
  aaxlite::RenderCallback render = nullptr;
  // Non-owning, and null until AddProcessProc.
  const RecordingPropertyMap* properties = nullptr;

private:
  // Owns every map made, whether or not it is later passed to AddProcessProc.
  std::vector<std::unique_ptr<RecordingPropertyMap>> mMaps;
};

class RecordingEffect : public aaxlite::IEffectDescriptor
{
public:
  aaxlite::AAX_Result AddName(const char* name) override;
  aaxlite::AAX_Result AddCategory(uint32_t category) override;
  aaxlite::IComponentDescriptor* NewComponentDescriptor() override;
  aaxlite::AAX_Result AddComponent(aaxlite::IComponentDescriptor* component) override;
  aaxlite::AAX_Result AddProcPtr(void* proc, aaxlite::ProcPtrId id) override;

  // Both look up pointers stored by AddProcPtr and cast them to the factory types; they throw if
  // the id was never registered.
  aaxlite::CreateEffectParametersProc EffectFactory() const;
  aaxlite::CreateEffectGUIProc EditorFactory() const;

  // The answer AddCategory gives; the collection sets it when it makes the effect.
  aaxlite::AAX_Result categoryResult = aaxlite::AAX_SUCCESS;
  std::vector<std::string> names;
  std::vector<uint32_t> categories;
  // Non-owning pointers in the order AddComponent received them.
  std::vector<const RecordingComponent*> components;
  // One pointer per id; a later AddProcPtr with the same id replaces the earlier.
  std::map<aaxlite::ProcPtrId, void*> procs;

private:
  std::vector<std::unique_ptr<RecordingComponent>> mMade;
};

class RecordingCollection : public aaxlite::ICollection
{
public:
  aaxlite::IEffectDescriptor* NewDescriptor() override;
  aaxlite::AAX_Result AddEffect(const char* effectId, aaxlite::IEffectDescriptor* effect) override;
  aaxlite::AAX_Result AddPackageName(const char* name) override;
  aaxlite::AAX_Result SetManufacturerName(const char* name) override;
  aaxlite::AAX_Result SetPackageVersion(uint32_t version) override;

  // False makes NewDescriptor return null.
  bool givesDescriptors = true;
  aaxlite::AAX_Result categoryResult = aaxlite::AAX_SUCCESS;
  // The answer to every AddEffect; on failure the effect is not recorded.
  aaxlite::AAX_Result addEffectResult = aaxlite::AAX_SUCCESS;
  // Effect id with a non-owning pointer to the descriptor passed in.
  std::vector<std::pair<std::string, const RecordingEffect*>> effects;
  std::vector<std::string> packageNames;
  std::string manufacturerName;
  uint32_t packageVersion = 0;

private:
  std::vector<std::unique_ptr<RecordingEffect>> mMade;
};

class RecordingHostServices : public aaxlite::IHostServices
{
public:
  // Both keep the texts in arrival order.
  void HandleAssertFailure(const char* condition) override { assertions.emplace_back(condition); }
  void Trace(const char* message) override { traces.emplace_back(message); }
  std::vector<std::string> assertions;
  std::vector<std::string> traces;
};

// The host side of one instance: its conditions, and the automation
// requests the effect posts.
class TestController : public aaxlite::IController
{
public:
  aaxlite::AAX_Result GetSampleRate(double* rate) const override;
  aaxlite::AAX_Result GetInputStemFormat(aaxlite::StemFormat* format) const override;
  aaxlite::AAX_Result GetOutputStemFormat(aaxlite::StemFormat* format) const override;
  aaxlite::AAX_Result PostSetValueRequest(const char* paramId, double normalizedValue) override;
  aaxlite::AAX_Result PostTouchRequest(const char* paramId) override;
  aaxlite::AAX_Result PostReleaseRequest(const char* paramId) override;

  // An instance sees 48 kHz and stereo stems unless a test changes these before creating it.
  double sampleRate = 48000.0;
  aaxlite::StemFormat inputStem = aaxlite::kStemFormatStereo;
  aaxlite::StemFormat outputStem = aaxlite::kStemFormatStereo;
  // Every set-value request as id and normalised value, in order.
  std::vector<std::pair<std::string, double>> setRequests;
  // Entries read "touch <id>" or "release <id>".
  std::vector<std::string> gestures;
};

class TestTransport : public aaxlite::ITransport
{
public:
  aaxlite::AAX_Result IsTransportPlaying(bool* isPlaying) const override;
  // False unless a test sets it; read afresh on each IsTransportPlaying call.
  bool playing = false;
};

class TestViewContainer : public aaxlite::IViewContainer
{
public:
  aaxlite::AAX_Result SetViewSize(int32_t width, int32_t height) override;
  // Every size the editor asked for, in order; empty when it never asked.
  std::vector<std::pair<int32_t, int32_t>> sizes;
};

// A plug-in chunk record with room for `dataSize` bytes after its header.
class ChunkRecord
{
public:
  explicit ChunkRecord(int dataSize);
  // The header at the front of the buffer; the reference is only good until the next SetData.
  aaxlite::PlugInChunk& Get() { return *reinterpret_cast<aaxlite::PlugInChunk*>(mBytes.data()); }
  std::vector<uint8_t> Data() const;
  void SetData(const std::vector<uint8_t>& data);

private:
  // The header followed directly by the data bytes.
  std::vector<uint8_t> mBytes;
};

} // namespace tavrel::test

#pragma once
#include "iplug/IParam.h"
#include "iplug/IPlugAPIBase.h"
#include "iplug/IPlugProcessor.h"
#include "iplug/InstanceInfo.h"
#include "iplug/ProcessBuffers.h"
#include "iplug/RelaxedAtomic.h"
#include "iplug/aax/IPlugAAXView_Interface.h"
#include "sdk/aax/Description.h"
#include "sdk/aax/EffectParameters.h"

#include <string>
#include <vector>

namespace iplug {

// The plug-in base of the AAX deliverable: the host's effect object. Hosts
// know the parameters by the decimal text of their index plus one, and the
// framework's own bypass as "Master Bypass".
class IPlugAAX : public IPlugAPIBase, public IPlugProcessor, public aaxlite::EffectParameters
{
public:
  static constexpr const char* kBypassParamName = "Master Bypass";

  IPlugAAX(const InstanceInfo& info, const Config& config);

  // The factories the description names, and the render procedure of every
  // component.
  static aaxlite::IEffectParameters* Create();
  static aaxlite::IEffectGUI* CreateEditor();
  static void RenderAudio(aaxlite::RenderContext* const* begin, aaxlite::RenderContext* const* end);

  // The editor's hold on the host's view container; plug-ins without one
  // give the host no view.
  virtual IPlugAAXView_Interface* ProvideAaxViewInterface() { return nullptr; }

  // Changes made by the plug-in itself go through the host's automation.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void ResizeHostEditorWindow(int width, int height) override;

  // Parameters.
  int32_t GetNumberOfParameters() const override;
  const char* GetParameterIdFromIndex(int32_t index) const override;
  aaxlite::AAX_Result GetParameterName(const char* paramId, std::string* name) const override;
  aaxlite::AAX_Result GetParameterDefaultNormalizedValue(const char* paramId, double* value) const override;
  aaxlite::AAX_Result GetParameterNormalizedValue(const char* paramId, double* value) const override;
  aaxlite::AAX_Result GetParameterValueString(const char* paramId, double normalizedValue, std::string* text) const override;
  aaxlite::AAX_Result UpdateParameterNormalizedValue(const char* paramId, double normalizedValue) override;

  // State chunks.
  aaxlite::AAX_Result GetNumberOfChunks(int32_t* count) const override;
  aaxlite::AAX_Result GetChunkIDFromIndex(int32_t index, uint32_t* chunkId) const override;
  aaxlite::AAX_Result GetChunkSize(uint32_t chunkId, uint32_t* size) override;
  aaxlite::AAX_Result GetChunk(uint32_t chunkId, aaxlite::PlugInChunk* chunk) override;
  aaxlite::AAX_Result SetChunk(uint32_t chunkId, const aaxlite::PlugInChunk* chunk) override;
  aaxlite::AAX_Result CompareActiveChunk(const aaxlite::PlugInChunk* chunk, bool* isEqual) override;

  aaxlite::AAX_Result NotificationReceived(uint32_t type, const void* data, uint32_t size) override;

protected:
  aaxlite::AAX_Result EffectInit() override;

private:
  // The parameter an ID names: the plug-in's, the bypass, or null.
  const IParam* ParamFromId(const char* paramId) const;
  int ParamIndexFromId(const char* paramId) const;

  void UpdateChannelConnections();
  void Render(const aaxlite::RenderContext& context);
  void PassInputThrough(const aaxlite::RenderContext& context, int nFrames) const;

  std::vector<std::string> mParamIds;
  IParam mBypassParam;
  // What the last size request told the host, -1 before the first; a get
  // copies no more.
  RelaxedAtomic<int> mReportedChunkSize{-1};

  // 64-bit copies of the host's buffers for ProcessBlock, sized for the
  // block size.
  ProcessBuffers mBuffers;
};

// Supplied by the plug-in: one new instance built on this base, or an
// exception.
IPlugAAX* MakeAaxPlugin(const InstanceInfo& info);

} // namespace iplug

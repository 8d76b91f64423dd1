#pragma once
#include "sdk/aax/AaxResult.h"
#include "sdk/aax/HostInterfaces.h"
#include "sdk/aax/PlugInChunk.h"

#include <string>

namespace aaxlite {

// The effect object a host creates per instance: its parameters, its state
// chunks and its notifications. The host calls the public requests; the
// plug-in reaches the host's automation through the protected operations.
class EffectParameters
{
public:
  EffectParameters();
  virtual ~EffectParameters();
  EffectParameters(const EffectParameters&) = delete;
  EffectParameters& operator=(const EffectParameters&) = delete;

  // Every request a host makes is virtual, so hosts reach the module's code
  // through the object alone. The host hands its controller once, before any
  // other request.
  virtual AAX_Result Initialize(IController* controller);

  // Parameters, known to the host by text IDs.
  virtual int32_t GetNumberOfParameters() const = 0;
  // The ID of the parameter at that index, or null.
  virtual const char* GetParameterIdFromIndex(int32_t index) const = 0;
  virtual AAX_Result GetParameterName(const char* paramId, std::string* name) const = 0;
  virtual AAX_Result GetParameterDefaultNormalizedValue(const char* paramId, double* value) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(const char* paramId, double* value) const = 0;
  virtual AAX_Result GetParameterValueString(const char* paramId, double normalizedValue, std::string* text) const = 0;
  // The host applies a value from its automation.
  virtual AAX_Result UpdateParameterNormalizedValue(const char* paramId, double normalizedValue) = 0;

  // State chunks.
  virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, uint32_t* chunkId) const = 0;
  virtual AAX_Result GetChunkSize(uint32_t chunkId, uint32_t* size) = 0;
  virtual AAX_Result GetChunk(uint32_t chunkId, PlugInChunk* chunk) = 0;
  virtual AAX_Result SetChunk(uint32_t chunkId, const PlugInChunk* chunk) = 0;
  virtual AAX_Result CompareActiveChunk(const PlugInChunk* chunk, bool* isEqual) = 0;
  // Grows whenever the effect's state changed on its own; the host compares.
  virtual AAX_Result GetNumberOfChanges(int32_t* count) const;

  virtual AAX_Result NotificationReceived(uint32_t type, const void* data, uint32_t size);

protected:
  // Runs once the controller is known.
  virtual AAX_Result EffectInit() = 0;
  IController* Controller() const { return mController; }

  // Requests to the host's automation for one of our parameters.
  AAX_Result SetParameterNormalizedValue(const char* paramId, double normalizedValue);
  AAX_Result TouchParameter(const char* paramId);
  AAX_Result ReleaseParameter(const char* paramId);

  int32_t mNumPlugInChanges = 0;

private:
  IController* mController = nullptr;
};

} // namespace aaxlite

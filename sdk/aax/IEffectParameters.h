#pragma once
#include "sdk/aax/AaxResult.h"
#include "sdk/aax/HostInterfaces.h"
#include "sdk/aax/PlugInChunk.h"

#include <string>

namespace aaxlite {

// The effect object a host creates per instance, as the host sees it: its
// parameters, its state chunks and its notifications. Hosts reach the
// module's code through this table of requests alone.
class IEffectParameters
{
public:
  virtual ~IEffectParameters() = default;

  // The host hands its controller once, before any other request.
  virtual AAX_Result Initialize(IController* controller) = 0;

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
  virtual AAX_Result GetNumberOfChanges(int32_t* count) const = 0;

  virtual AAX_Result NotificationReceived(uint32_t type, const void* data, uint32_t size) = 0;
};

} // namespace aaxlite

#pragma once
#include "sdk/aax/AaxResult.h"
#include "sdk/aax/AaxTypes.h"

namespace aaxlite {

// What the host offers one effect instance: its processing conditions and
// the road by which the effect's own parameter changes reach the host's
// automation.
class IController
{
public:
  virtual ~IController() = default;
  virtual AAX_Result GetSampleRate(double* rate) const = 0;
  virtual AAX_Result GetInputStemFormat(StemFormat* format) const = 0;
  virtual AAX_Result GetOutputStemFormat(StemFormat* format) const = 0;
  virtual AAX_Result PostSetValueRequest(const char* paramId, double normalizedValue) = 0;
  virtual AAX_Result PostTouchRequest(const char* paramId) = 0;
  virtual AAX_Result PostReleaseRequest(const char* paramId) = 0;
};

// The host's transport as the render context's transport node shows it.
class ITransport
{
public:
  virtual ~ITransport() = default;
  virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
};

// The host's window around an effect's editor.
class IViewContainer
{
public:
  virtual ~IViewContainer() = default;
  virtual AAX_Result SetViewSize(int32_t width, int32_t height) = 0;
};

// Where the library sends assertion failures and trace messages.
class IHostServices
{
public:
  virtual ~IHostServices() = default;
  virtual void HandleAssertFailure(const char* condition) = 0;
  virtual void Trace(const char* message) = 0;
};

} // namespace aaxlite

/*
 * Implements the module's exported entry points. Start-up stores the host's services, and
 * registration has the plug-in describe its effects, turning a failure or exception into a traced
 * result code. Unloading is allowed only while no effect or editor object remains, and shut-down
 * withdraws the services. Component and class-factory requests hand back null.
 */
#include "sdk/aax/ModuleExports.h"

#include "sdk/aax/HostServices.h"
#include "sdk/aax/LiveObjects.h"
#include "sdk/aax/PluginDescription.h"

#include <string>

// Keeps the entry points visible in the shared library's symbol table even when other symbols are
// hidden by default.
#define AAX_EXPORT __attribute__((visibility("default")))

namespace {

// Names the known error codes for the trace; any other code, such as -20026, becomes "AAX error
// -20026".
std::string ResultText(aaxlite::AAX_Result result)
{
  switch (result)
  {
    case aaxlite::AAX_ERROR_INVALID_PARAMETER_ID: return "AAX_ERROR_INVALID_PARAMETER_ID";
    case aaxlite::AAX_ERROR_NULL_OBJECT: return "AAX_ERROR_NULL_OBJECT";
    case aaxlite::AAX_ERROR_INVALID_CHUNK_INDEX: return "AAX_ERROR_INVALID_CHUNK_INDEX";
    case aaxlite::AAX_ERROR_INVALID_CHUNK_ID: return "AAX_ERROR_INVALID_CHUNK_ID";
    default: return "AAX error " + std::to_string(result);
  }
}

} // namespace

extern "C" {

AAX_EXPORT aaxlite::AAX_Result ACFStartup(aaxlite::IHostServices* services)
{
  aaxlite::SetHostServices(services);
  return aaxlite::AAX_SUCCESS;
}

// Nothing may leave the module: a failed description, like anything thrown
// while describing, goes to the host's trace and comes back as a code.
AAX_EXPORT aaxlite::AAX_Result ACFRegisterPlugin(aaxlite::ICollection* collection)
{
  if (!collection)
    return aaxlite::AAX_ERROR_NULL_OBJECT;
  std::string error;
  aaxlite::AAX_Result result = aaxlite::AAX_SUCCESS;
  try
  {
    result = DescribeAaxEffects(collection);
    if (result != aaxlite::AAX_SUCCESS)
      error = ResultText(result);
  }
  catch (const std::exception& e)
  {
    // An exception carries no result code of its own, so it reports the null-object error.
    result = aaxlite::AAX_ERROR_NULL_OBJECT;
    error = e.what();
  }
  catch (...)
  {
    result = aaxlite::AAX_ERROR_NULL_OBJECT;
    error = "unknown exception";
  }
  // Only failures set the text, so a successful registration is never traced.
  if (!error.empty())
    aaxlite::Trace(("AAXRegisterPlugin exception caught: " + error).c_str());
  return result;
}

AAX_EXPORT aaxlite::AAX_Result ACFRegisterComponent(uint32_t, void** component)
{
  if (!component)
    return aaxlite::AAX_ERROR_NULL_OBJECT;
  *component = nullptr;
  return aaxlite::AAX_SUCCESS;
}

AAX_EXPORT aaxlite::AAX_Result ACFGetClassFactory(const uint8_t*, const uint8_t*, void** factory)
{
  if (!factory)
    return aaxlite::AAX_ERROR_NULL_OBJECT;
  *factory = nullptr;
  return aaxlite::kClassNotAvailable;
}

AAX_EXPORT aaxlite::AAX_Result ACFGetSDKVersion(uint32_t* version)
{
  if (!version)
    return aaxlite::AAX_ERROR_NULL_OBJECT;
  *version = aaxlite::kSDKVersion;
  return aaxlite::AAX_SUCCESS;
}

AAX_EXPORT aaxlite::AAX_Result ACFCanUnloadNow()
{
  // Any effect or editor object constructed and not yet destroyed keeps the host from unloading
  // the module.
  return aaxlite::LiveObjectCount() == 0 ? aaxlite::AAX_SUCCESS : aaxlite::kCannotUnload;
}

AAX_EXPORT aaxlite::AAX_Result ACFShutdown()
{
  aaxlite::SetHostServices(nullptr);
  return aaxlite::AAX_SUCCESS;
}

} // extern "C"

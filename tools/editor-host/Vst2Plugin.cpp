/*
 * Hosts a VST 2.4 plug-in from a shared library. It loads the module, gets the effect from
 * VSTPluginMain with the static HostCallback, and sends requests through Dispatch, which times
 * every request in pluginCalls except the two close requests. The callback records automation,
 * edit and resize requests in calls, and resizes the editor's X11 window on request.
 */
#include "Vst2Plugin.h"

#include "X11Window.h"

#include <dlfcn.h>

#include <stdexcept>

namespace editorhost {

namespace {

// Dispatcher requests by their numbers in the VST 2.4 interface.
enum : int32_t
{
  kOpen = 0,
  kClose = 1,
  kSetSampleRate = 10,
  kSetBlockSize = 11,
  kMainsChanged = 12,
  kEditGetRect = 13,
  kEditOpen = 14,
  kEditClose = 15,
  kEditIdle = 19,
};

// The host-version request, answered with 2400.
constexpr int32_t kHostVersion = 1;

// The names used in the timing record; every other opcode shares the one generic name.
const char* OpcodeName(int32_t opcode)
{
  switch (opcode)
  {
    case kEditOpen:
      return "effEditOpen";
    case kEditIdle:
      return "effEditIdle";
    case kEditGetRect:
      return "effEditGetRect";
    default:
      return "a dispatcher call";
  }
}

using Entry = vst_effect* (*)(void* hostCallback);
using Callback = intptr_t (*)(vst_effect*, int32_t, int32_t, intptr_t, void*, float);

} // namespace

Vst2Plugin::Vst2Plugin(const std::string& modulePath)
{
  // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's message.
  mModule = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mModule)
    throw std::runtime_error(dlerror());
  const auto entry = reinterpret_cast<Entry>(dlsym(mModule, "VSTPluginMain"));
  Callback callback = &HostCallback;
  // A missing entry point leaves mEffect null, which is handled like an entry that returns null.
  mEffect = entry ? entry(reinterpret_cast<void*>(callback)) : nullptr;
  if (!mEffect)
  {
    dlclose(mModule);
    throw std::runtime_error("the module made no effect");
  }
  // This is set before kOpen, so callbacks made while the effect opens can find this object.
  mEffect->host_internal = this;
  Dispatch(kOpen);
}

Vst2Plugin::~Vst2Plugin()
{
  // The editor closes before the effect, and the module is unloaded last, while its code can still
  // be called until then.
  CloseEditor();
  Dispatch(kClose);
  dlclose(mModule);
}

intptr_t Vst2Plugin::HostCallback(vst_effect* effect, int32_t opcode, int32_t index, intptr_t value, void*, float opt)
{
  // This is answered before the effect is looked at, so it also works while host_internal is still
  // unset.
  if (opcode == kHostVersion)
    return 2400;
  auto* self = effect ? static_cast<Vst2Plugin*>(effect->host_internal) : nullptr;
  if (!self)
    return 0;
  if (opcode == kAutomate || opcode == kBeginEdit || opcode == kEndEdit || opcode == kSizeWindow)
    self->calls.push_back({opcode, index, value, opt});
  // A resize is recorded whether or not a window exists, but it is carried out and returns 1 only
  // while an editor is open.
  if (opcode == kSizeWindow && self->mEditorWindow)
  {
    self->mEditorWindow->Resize(index, int(value));
    return 1;
  }
  return 0;
}

intptr_t Vst2Plugin::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  const auto call = [&] { return mEffect->control(mEffect, VST_EFFECT_OPCODE(opcode), index, value, ptr, opt); };
  return opcode == kEditClose || opcode == kClose ? call() : pluginCalls.Time(OpcodeName(opcode), call);
}

void Vst2Plugin::Prepare(float sampleRate, int blockSize)
{
  Dispatch(kSetSampleRate, 0, 0, nullptr, sampleRate);
  Dispatch(kSetBlockSize, 0, blockSize);
  Dispatch(kMainsChanged, 0, 1);
}

void Vst2Plugin::Process(float** inputs, float** outputs, int frames)
{
  mEffect->process_float(mEffect, inputs, outputs, frames);
}

float Vst2Plugin::Get(int index) const { return mEffect->get_parameter(mEffect, uint32_t(index)); }

void Vst2Plugin::Set(int index, float value)
{
  pluginCalls.Time("setParameter", [&] { mEffect->set_parameter(mEffect, uint32_t(index), value); });
}

void Vst2Plugin::EditorSize(int& width, int& height)
{
  vst_rect* rect = nullptr;
  width = height = 0;
  // Both sizes stay 0 when the plug-in returns 0 or no rectangle, and OpenEditor takes that as
  // having no editor.
  if (Dispatch(kEditGetRect, 0, 0, &rect) && rect)
  {
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
  }
}

bool Vst2Plugin::OpenEditor(X11Window& window)
{
  int width = 0, height = 0;
  EditorSize(width, height);
  if (width <= 0 || height <= 0)
    return false;
  window.Resize(width, height);
  // This is set before effEditOpen, so a resize the plug-in asks for while opening reaches the
  // window.
  mEditorWindow = &window;
  return Dispatch(kEditOpen, 0, 0, window.ParentHandle()) != 0;
}

void Vst2Plugin::CloseEditor()
{
  if (!mEditorWindow)
    return;
  Dispatch(kEditClose);
  mEditorWindow = nullptr;
}

void Vst2Plugin::EditorIdle() { Dispatch(kEditIdle); }

} // namespace editorhost

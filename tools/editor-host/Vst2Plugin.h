#pragma once
#include <cstddef>
#include <cstdint>
#if !defined(__cdecl)
#define __cdecl
#endif
#include <xaymar-vst2/vst.h>

#include "HeldTime.h"

#include <string>
#include <vector>

namespace editorhost {

class X11Window;

// One VST 2.4 plug-in, loaded from a module path through its VSTPluginMain
// and driven only through its effect record, with an editor it may open in a
// window of ours. The host's callback keeps what the plug-in tells it.
class Vst2Plugin
{
public:
  explicit Vst2Plugin(const std::string& modulePath);
  ~Vst2Plugin();
  Vst2Plugin(const Vst2Plugin&) = delete;
  Vst2Plugin& operator=(const Vst2Plugin&) = delete;

  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
  void Prepare(float sampleRate, int blockSize);
  void Process(float** inputs, float** outputs, int frames);
  float Get(int index) const;
  void Set(int index, float value);

  // The editor's size as the plug-in gives it; 0 by 0 when it gives none.
  void EditorSize(int& width, int& height);
  // Sizes the window to the editor and opens the editor in it.
  bool OpenEditor(X11Window& window);
  void CloseEditor();
  void EditorIdle();

  struct HostCall
  {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
  };
  // Automate, begin-edit, end-edit and size-window requests, in order.
  std::vector<HostCall> calls;
  // The calls into the plug-in but for closing, which its callers time
  // themselves.
  LongestCall pluginCalls;

  static constexpr int32_t kAutomate = 0;
  static constexpr int32_t kSizeWindow = 15;
  static constexpr int32_t kBeginEdit = 43;
  static constexpr int32_t kEndEdit = 44;

private:
  static intptr_t HostCallback(vst_effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt);

  void* mModule = nullptr;
  vst_effect* mEffect = nullptr;
  X11Window* mEditorWindow = nullptr;
};

} // namespace editorhost

#pragma once
// The VST3 binary interface as this framework uses it: Debian's clean-room
// "travesty" headers, included in place, plus the few values they leave out.
#include <travesty/audio_processor.h>
#include <travesty/base.h>
#include <travesty/bstream.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>
#include <travesty/host.h>
#include <travesty/message.h>
#include <travesty/view.h>

namespace iplug::vst3 {

// Factory information flag: class information is also given as UTF-16.
constexpr int32_t kFactoryFlagUnicode = 1 << 4;

// The unit every parameter belongs to when the plug-in declares no units.
constexpr int32_t kRootUnitId = 0;

// IInfoListener, the controller extension through which a host tells the
// plug-in about the mixer channel holding it.
struct InfoListener
{
  v3_result(V3_API* setChannelContextInfos)(void* self, v3_attribute_list** list);
};

struct InfoListenerTable : v3_funknown
{
  InfoListener listener;
};

constexpr v3_tuid kInfoListenerIid = V3_ID(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);

// The channel-context key of the channel's name (a UTF-16 string).
constexpr const char* kChannelNameKey = "channel name";

// One interface of an object that implements several: what the host holds
// is the address of this record, whose first word is the interface's
// function table. The owner is the object behind every interface.
template <typename Owner>
struct InterfaceFace
{
  const void* vtable;
  Owner* owner;
};

template <typename Owner>
Owner* OwnerOf(void* self)
{
  return static_cast<InterfaceFace<Owner>*>(self)->owner;
}

} // namespace iplug::vst3

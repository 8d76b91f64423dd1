/*
 * Gives the recording component handler one fixed vtable whose edit callbacks append begin,
 * perform and end records to the handler's list in call order. The fourth callback answers V3_OK
 * without recording anything.
 */
#include "ComponentHandler.h"

#include "HostUnknown.h"

namespace tavrel::test {

namespace {

ComponentHandler& Self(void* self) { return *static_cast<ComponentHandler*>(self); }

constexpr ComponentHandler::Vtable kVtable{
  render::HostUnknown<ComponentHandler>(),
  {
    [](void* self, v3_param_id id) -> v3_result {
      // Begin and end records carry 0.0, as they have no value.
      Self(self).edits.push_back({ComponentHandler::Kind::Begin, id, 0.0});
      return V3_OK;
    },
    [](void* self, v3_param_id id, double value) -> v3_result {
      Self(self).edits.push_back({ComponentHandler::Kind::Perform, id, value});
      return V3_OK;
    },
    [](void* self, v3_param_id id) -> v3_result {
      Self(self).edits.push_back({ComponentHandler::Kind::End, id, 0.0});
      return V3_OK;
    },
    [](void*, int32_t) -> v3_result { return V3_OK; },
  }};

} // namespace

ComponentHandler::ComponentHandler() : vtable(&kVtable) {}

bool ComponentHandler::Implements(const v3_tuid iid)
{
  // Only the base interface id and the component handler id match.
  return v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_component_handler_iid);
}

std::vector<double> ComponentHandler::PerformedValues(v3_param_id id) const
{
  // Keeps call order and any repeats of the same value.
  std::vector<double> values;
  for (const Edit& edit : edits)
    if (edit.kind == Kind::Perform && edit.id == id)
      values.push_back(edit.value);
  return values;
}

} // namespace tavrel::test

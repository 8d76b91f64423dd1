#pragma once
#include <travesty/edit_controller.h>

#include <cstdint>
#include <vector>

namespace tavrel::test {

// A host's component handler that records what the plug-in tells it.
struct ComponentHandler
{
  struct Vtable
  {
    v3_funknown unknown;
    v3_component_handler handler;
  };

  enum class Kind { Begin, Perform, End };
  struct Edit
  {
    Kind kind;
    v3_param_id id;
    double value;
  };

  const Vtable* vtable;
  uint32_t refCount = 1;
  std::vector<Edit> edits;

  ComponentHandler();
  static bool Implements(const v3_tuid iid);
  v3_component_handler** Interface() { return reinterpret_cast<v3_component_handler**>(this); }

  // The values performed for one parameter, in order.
  std::vector<double> PerformedValues(v3_param_id id) const;
};

} // namespace tavrel::test

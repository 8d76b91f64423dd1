#pragma once
#include <travesty/audio_processor.h>

#include <deque>
#include <utility>
#include <vector>

namespace render {

// The points of one parameter within one process call (IParamValueQueue).
struct ParamValueQueue
{
  struct Vtable
  {
    v3_funknown unknown;
    v3_param_value_queue queue;
  };

  const Vtable* vtable;
  uint32_t refCount = 1;
  v3_param_id id;
  std::vector<std::pair<int32_t, double>> points;

  explicit ParamValueQueue(v3_param_id paramId);
  static bool Implements(const v3_tuid iid);
};

// The parameter changes of one process call (IParameterChanges): the host
// fills one for the plug-in to read and hands another for the plug-in to
// report its own changes.
struct ParameterChanges
{
  struct Vtable
  {
    v3_funknown unknown;
    v3_param_changes changes;
  };

  const Vtable* vtable;
  uint32_t refCount = 1;
  // A deque keeps each queue at its address while more are added.
  std::deque<ParamValueQueue> queues;

  ParameterChanges();
  static bool Implements(const v3_tuid iid);
  v3_param_changes** Interface() { return reinterpret_cast<v3_param_changes**>(this); }

  // The index of the queue for `id`, adding an empty one when there is none.
  size_t IndexFor(v3_param_id id);
  void AddPoint(v3_param_id id, int32_t sampleOffset, double normalized);
  void Clear() { queues.clear(); }
};

} // namespace render

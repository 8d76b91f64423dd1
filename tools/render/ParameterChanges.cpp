/*
 * Host-side versions of the VST3 parameter change interfaces. Each struct begins with its vtable
 * pointer, so the struct's address serves as the interface pointer the plug-in calls through, and
 * each vtable function casts `self` back to the struct. The plug-in reaches a queue only through
 * the ParameterChanges that holds it, either by index or by parameter id. The host's AddPoint and
 * the plug-in's add call both go through IndexFor, so each id has one shared queue.
 */
#include "ParameterChanges.h"

#include "HostUnknown.h"

namespace render {
namespace {

ParamValueQueue& Queue(void* self)
{
  return *static_cast<ParamValueQueue*>(self);
}

ParameterChanges& Changes(void* self)
{
  return *static_cast<ParameterChanges*>(self);
}

// This cast works because the vtable pointer is ParamValueQueue's first member. The pointer stays
// valid while the deque holds the queue, which is until Clear.
v3_param_value_queue** QueueInterface(ParamValueQueue& queue)
{
  return reinterpret_cast<v3_param_value_queue**>(&queue);
}

constexpr ParamValueQueue::Vtable kQueueVtable{
  HostUnknown<ParamValueQueue>(),
  {
    [](void* self) -> v3_param_id { return Queue(self).id; },
    [](void* self) -> int32_t { return static_cast<int32_t>(Queue(self).points.size()); },
    [](void* self, int32_t index, int32_t* sampleOffset, double* value) -> v3_result {
      const auto& points = Queue(self).points;
      // Rejects an index outside 0..size-1 and null out-pointers. With two points, index 2 returns
      // V3_INVALID_ARG and leaves both outputs untouched.
      if (index < 0 || static_cast<size_t>(index) >= points.size() || !sampleOffset || !value)
        return V3_INVALID_ARG;
      *sampleOffset = points[static_cast<size_t>(index)].first;
      *value = points[static_cast<size_t>(index)].second;
      return V3_OK;
    },
    [](void* self, int32_t sampleOffset, double value, int32_t* index) -> v3_result {
      // Appends without sorting by offset or merging duplicates, so the reported index is always
      // the last position.
      auto& points = Queue(self).points;
      points.emplace_back(sampleOffset, value);
      if (index)
        *index = static_cast<int32_t>(points.size() - 1);
      return V3_OK;
    },
  }};

constexpr ParameterChanges::Vtable kChangesVtable{
  HostUnknown<ParameterChanges>(),
  {
    [](void* self) -> int32_t { return static_cast<int32_t>(Changes(self).queues.size()); },
    [](void* self, int32_t index) -> v3_param_value_queue** {
      auto& queues = Changes(self).queues;
      if (index < 0 || static_cast<size_t>(index) >= queues.size())
        return nullptr;
      return QueueInterface(queues[static_cast<size_t>(index)]);
    },
    [](void* self, v3_param_id* id, int32_t* index) -> v3_param_value_queue** {
      if (!id)
        return nullptr;
      ParameterChanges& changes = Changes(self);
      // Looking up an id that has no queue adds an empty one and returns its index.
      const size_t queueIndex = changes.IndexFor(*id);
      if (index)
        *index = static_cast<int32_t>(queueIndex);
      return QueueInterface(changes.queues[queueIndex]);
    },
  }};

} // namespace

ParamValueQueue::ParamValueQueue(v3_param_id paramId) : vtable(&kQueueVtable), id(paramId) {}

bool ParamValueQueue::Implements(const v3_tuid iid)
{
  return v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_param_value_queue_iid);
}

ParameterChanges::ParameterChanges() : vtable(&kChangesVtable) {}

bool ParameterChanges::Implements(const v3_tuid iid)
{
  return v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_param_changes_iid);
}

size_t ParameterChanges::IndexFor(v3_param_id id)
{
  for (size_t i = 0; i < queues.size(); ++i)
    if (queues[i].id == id)
      return i;
  queues.emplace_back(id);
  return queues.size() - 1;
}

void ParameterChanges::AddPoint(v3_param_id id, int32_t sampleOffset, double normalized)
{
  queues[IndexFor(id)].points.emplace_back(sampleOffset, normalized);
}

} // namespace render

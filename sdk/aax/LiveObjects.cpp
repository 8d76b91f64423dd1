/*
 * A function-local static, so the counter exists before any object's constructor uses it.
 */
#include "sdk/aax/LiveObjects.h"

namespace aaxlite {

std::atomic<int>& LiveObjectCount()
{
  static std::atomic<int> count{0};
  return count;
}

} // namespace aaxlite

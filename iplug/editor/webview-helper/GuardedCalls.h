#pragma once
#include <string>
#include <vector>

// One script that evaluates page calls one after the other, as separate
// evaluations would: each in the page's global scope, in order, and one
// that fails (by throwing, or by not even being a script) does not keep the
// next from running. One evaluation costs one round trip to the web engine
// however many calls it carries. A single call is evaluated as it is.
std::string GuardedCalls(const std::vector<std::string>& calls);

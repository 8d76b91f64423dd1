#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace tavrel::test {

// Runs `body` in a forked child process. The result is empty when the body
// returned an empty text and the child then exited; otherwise it says what
// went wrong: the body's text, or how the child ended (a signal, an abort).
std::string RunInChildProcess(const std::function<std::string()>& body);

// From here on the calling process's address space may grow by at most
// `bytes`: any larger allocation fails, as on a machine without the memory.
// Meant for a child process. False when the limit could not be set.
bool LimitAddressSpaceGrowth(size_t bytes);

} // namespace tavrel::test

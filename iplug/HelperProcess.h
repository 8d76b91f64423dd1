#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

// A program of ours that runs beside the plug-in while it is needed, talking
// in lines: its standard input and output are pipes to this object, its
// standard error is discarded, and it inherits no other descriptor. Every
// descriptor here is closed on exec, so nothing leaks into other programs
// the host starts. The program ends when its input ends; the destructor
// ends its input, gives it a moment, ends it outright if it is still there,
// and reaps it.
class HelperProcess
{
public:
  // Null, with `error` saying why, when the program cannot be started.
  static std::unique_ptr<HelperProcess> Start(const std::string& path, const std::vector<std::string>& arguments,
                                              std::string& error);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // Writes one line (a line feed is added); false once the program is gone.
  bool SendLine(const std::string& line);
  // Readable when the program has written something or has ended.
  int OutputDescriptor() const { return mOutput; }
  // Hands over each complete line that has arrived, without blocking.
  // False once the program's output has ended; the descriptor then stays
  // open but never becomes readable again, for run loops still watching it.
  bool ReadLines(const std::function<void(std::string_view)>& onLine);
  // How the program ended, once ReadLines has returned false; it is reaped.
  std::string EndStatus();

private:
  HelperProcess(pid_t pid, int input, int output);
  void Reap(bool wait);

  pid_t mPid;
  int mInput;
  int mOutput;
  int mQuietWriter = -1;
  bool mReaped = false;
  int mStatus = 0;
  std::string mPending;
};

} // namespace iplug

#pragma once
#include <sys/types.h>
#include <sys/uio.h>

#include <chrono>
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
// the host starts.
//
// Nothing here waits for the program on the caller's thread, which is the
// host's UI thread: lines to it go into a queue that is written as far as its
// pipe takes them, and its lines are read as far as they have arrived. A
// program that leaves too much of its input unread, writes a line longer
// than any it has reason to, or ends, is done with, and so is one whose
// object is destroyed: it is asked to end and handed to the module's reaper
// (ProcessReaper.h), which kills it with everything it started that is still
// in its process group when it has not ended within its ending time. One
// thread uses it, the editor's: calls made on other threads reach it only
// through that thread (WebViewEditorDelegate).
class HelperProcess
{
public:
  struct Limits
  {
    // Input the program may leave waiting beyond what its pipe holds.
    size_t maxQueuedInput;
    // The longest line the program may write, its line feed not counted.
    size_t maxLineLength;
    // From the request to end until the program is killed.
    std::chrono::milliseconds endingTime;
  };

  // Null, with `error` saying why, when the program cannot be started.
  // `owner` is whoever the program works for (the plug-in instance); its end
  // ends the program at once if it is still ending then
  // (process_reaper::KillAllOf).
  static std::unique_ptr<HelperProcess> Start(const std::string& path, const std::vector<std::string>& arguments,
                                              const Limits& limits, const void* owner, std::string& error);
  // Done with the program, unless it is already; returns at once.
  ~HelperProcess();
  // Keeps `what` until the program has ended, and lets it go then, on the
  // thread that sees the end: what it needs to end in good order, such as
  // the window it shows in.
  void KeepUntilEnded(std::shared_ptr<void> what);
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // Queues text and writes what the pipe takes: Send a part of a line,
  // SendLine the rest of it (a line feed is added). Empty text sends
  // nothing. False once the program is done with.
  bool Send(std::string_view text);
  bool SendLine(std::string_view line);
  // While held, what is sent waits in the queue, so that lines sent
  // together leave in one write when the hold ends.
  void HoldWrites(bool hold);
  // Readable when the program has written something or has ended. Once the
  // program is done with, the number stays open on a pipe nobody writes to,
  // for run loops still watching it.
  int OutputDescriptor() const { return mOutput; }
  // Writes what the pipe takes of the queue and hands over each complete
  // line that has arrived. False once the program is done with. `onLine` may
  // call Service again: each line is still handed over once.
  bool Service(const std::function<void(std::string_view)>& onLine);
  // Why the program was done with, for a message; empty while it runs.
  const std::string& Trouble() const { return mTrouble; }

private:
  using Clock = std::chrono::steady_clock;

  HelperProcess(pid_t pid, int input, int output, const Limits& limits, const void* owner);
  bool Queue(std::string_view first, std::string_view second);
  void WriteQueued();
  // Writes what the pipe takes now of the parts, which it advances; returns
  // how much that was.
  size_t Write(iovec* parts, int count);
  void ReadLines(const std::function<void(std::string_view)>& onLine);
  bool TakeLine(std::string& line);
  // Done with: input ended, output quietened, the program asked to end and
  // handed to the reaper.
  void GiveUp(std::string trouble);
  void EndInput();
  void QuietenOutput();
  bool Reap();
  std::string EndStatus() const;

  pid_t mPid;
  int mInput;
  int mOutput;
  int mQuietWriter = -1;
  Limits mLimits;
  const void* mOwner;
  // What goes to the reaper with the program.
  std::shared_ptr<void> mKept;
  bool mReaped = false;
  int mStatus = 0;
  std::string mTrouble;
  bool mWritesHeld = false;

  std::string mQueued;
  size_t mQueuedFrom = 0;
  // What has arrived from the program: lines already handed over up to
  // mLineStart, then at most one unfinished line, searched up to mSearchedTo.
  std::string mPending;
  size_t mLineStart = 0;
  size_t mSearchedTo = 0;
};

} // namespace iplug

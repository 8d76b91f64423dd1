#pragma once
#include "PrivateXServer.h"

#include <chrono>
#include <string>
#include <thread>

namespace tavrel::test {

// An X server as a test needs it to misbehave: in front of a real one (by
// its display name), on a display number of its own, reached by its
// abstract socket. It passes the first connection it takes on to the real
// server, so the test host that connects first works as usual; every later
// one, such as the plug-in's, it treats as told.
class XServerStandIn
{
public:
  enum class Later
  {
    // Never taken from the queue of connections: the client's connection
    // stands, and nothing ever answers it.
    Stall,
    // Passed on once `delay` has passed, as a server on a loaded machine
    // answers late.
    AnswerLate,
  };

  XServerStandIn(const std::string& realServerNumber, Later later,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  ~XServerStandIn();
  XServerStandIn(const XServerStandIn&) = delete;
  XServerStandIn& operator=(const XServerStandIn&) = delete;

  // As $DISPLAY names it.
  const std::string& Display() const { return mDisplay; }
  // Ends every connection but the first, as a server that ended does for
  // its clients; returns once they are ended.
  void EndLaterConnections();

private:
  void Run(std::string realServer, Later later, std::chrono::milliseconds delay);

  HeldDisplayNumber mNumber;
  std::string mDisplay;
  // Asks the thread to end later connections ('e') or to stop ('s'), and
  // hears that it has ended them.
  int mRequests[2] = {-1, -1};
  int mDone[2] = {-1, -1};
  std::thread mThread;
};

} // namespace tavrel::test

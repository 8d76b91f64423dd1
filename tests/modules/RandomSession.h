#pragma once
#include "core/TavrelT510.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tavrel::test {

// One thing that happens to an instance during a session.
struct SessionStep
{
  enum class Kind
  {
    HostValue,     // the host's automation sets a normalised value
    PageEdit,      // the user sets it on the page
    Blocks,        // audio runs with the transport playing
    TransportStop, // one block with the transport stopped
  };
  Kind kind;
  int paramIdx = 0;
  double normalized = 0.0;
  int blocks = 0;
};

// A random session, the same for the same seed: changes of every
// parameter from host and page, with the coupled ones (trims, link I/O,
// make-up gain, threshold, ratio, out gain) and the automatic controls
// switched often, and audio in between, during which automatic gain and
// automatic gain-reduction control set parameters themselves.
std::vector<SessionStep> RandomSession(unsigned seed);

// An instance of the plug-in as a session drives it, whatever its format.
class SessionInstance
{
public:
  virtual ~SessionInstance() = default;

  // One block of the session's audio, with the transport playing or not.
  virtual std::vector<std::vector<float>> Process(bool playing) = 0;
  // The host's automation of one parameter.
  virtual void SetFromHost(int paramIdx, double normalized) = 0;
  // Page edits reach the plug-in as its web view hands them over.
  void Run(const SessionStep& step);

  TavrelT510* plugin = nullptr;
};

constexpr int kSessionBlock = 256;
constexpr double kSessionRate = 44100.0;

// Stereo audio for block `n` of a session: loud enough for automatic gain
// and gain-reduction control to act.
std::vector<std::vector<float>> SessionAudio(int n);

// What the parameter-change handler has set in the processing objects.
std::vector<double> ProcessingSettings(const TavrelT510& plugin);

// Over 200 random sessions: gets the state of the session's instance, sets
// it into a new instance and gets it again. Expected: the same bytes,
// processing settings equal to those of the session's instance, and the
// same audio as a third instance given the state the second one gave back.
// `get` and `set` are the format's state requests; Session(seed) makes an
// instance whose analog stages draw their tolerances after srand(seed).
template <typename Session, typename Get, typename Set>
void ExpectExactRestoresOverRandomSessions(Get get, Set set)
{
  for (unsigned seed = 0; seed < 200; ++seed)
  {
    SCOPED_TRACE(seed);
    Session source(seed);
    for (const SessionStep& step : RandomSession(seed))
      source.Run(step);
    const std::vector<uint8_t> saved = get(source);
    Session restored(1000 + seed);
    ASSERT_TRUE(set(restored, saved));
    const std::vector<uint8_t> again = get(restored);
    ASSERT_EQ(again, saved);
    EXPECT_EQ(ProcessingSettings(*restored.plugin), ProcessingSettings(*source.plugin));

    Session restoredAgain(1000 + seed);
    ASSERT_TRUE(set(restoredAgain, again));
    for (int block = 0; block < 4; ++block)
      ASSERT_EQ(restored.Process(true), restoredAgain.Process(true)) << "block " << block;
  }
}

} // namespace tavrel::test

#include "EditorFixture.h"

#include "core/Parameters.h"

#include <chrono>
#include <thread>

namespace tavrel::test {
namespace {

class Idle : public EditorTest
{
protected:
  void Tick() { plugin->GetIdleTimer().Tick(); }
};

TEST_F(Idle, BeforeASampleRateOnlyQueuedHostValuesAreSent)
{
  OpenLoadedEditor();
  plugin->paramsChangedByDsp = true;
  HostSetsForPage(kParamThreshold, -30.0);
  Tick();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SPVFD(0, 0.500000)"});
  Tick();
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(Idle, MetersFloorLevelsAndSendGainChangeInDb)
{
  OpenLoadedEditor();
  plugin->cachedSampleRate = 44100;
  Tick();
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SCVFD(1, -120.000000)", "SCVFD(2, -120.000000)", "SCVFD(3, 0.000000)"}));

  plugin->inputAnalyser.levelDb = -200.0;
  plugin->outputAnalyser.levelDb = -12.5;
  plugin->blockGain = 0.5;
  Tick();
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SCVFD(1, -120.000000)", "SCVFD(2, -12.500000)", "SCVFD(3, -6.020600)"}));
}

TEST_F(Idle, ValuesThePluginSetItselfAreSentOncePerRaisedFlag)
{
  OpenLoadedEditor();
  plugin->cachedSampleRate = 44100;
  plugin->GetParam(kParamThreshold)->Set(-30.0);
  plugin->GetParam(kParamAutoGain)->Set(1.0);
  plugin->paramsChangedByDsp = true;
  Tick();
  const std::vector<std::string> calls = TakeCalls();
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 6),
            (std::vector<std::string>{"SPVFD(8, 0.666667)", "SPVFD(9, 0.666667)", "SPVFD(12, 1.000000)",
                                      "SPVFD(7, 0.000000)", "SPVFD(0, 0.500000)", "SPVFD(2, 0.500000)"}));
  EXPECT_FALSE(plugin->paramsChangedByDsp);

  Tick();
  EXPECT_EQ(TakeCalls().size(), 3u) << "meters only";
}

TEST_F(Idle, FlagIsClearedWhileTheEditorIsClosed)
{
  plugin->cachedSampleRate = 44100;
  plugin->paramsChangedByDsp = true;
  Tick();
  EXPECT_FALSE(plugin->paramsChangedByDsp);
}

// However many values the host sends between two ticks, each parameter
// reaches the page once, with the value it holds, in the order of the
// parameters' last changes.
TEST_F(Idle, HostValuesReachThePageOncePerParameterInTheOrderOfTheirLastChange)
{
  OpenLoadedEditor();
  for (int round = 0; round < 100; ++round)
    for (int idx = kParamCount - 1; idx >= 0; --idx)
      HostSetsForPage(idx, round % 2 ? plugin->GetParam(idx)->GetMin() : plugin->GetParam(idx)->GetMax());
  HostSetsForPage(kParamRatio, 20.0);
  HostSetsForPage(kParamThreshold, -30.0);
  Tick();
  std::vector<std::string> expected;
  for (int idx = kParamCount - 1; idx > kParamRatio; --idx)
    expected.push_back("SPVFD(" + std::to_string(idx) + ", 0.000000)");
  expected.insert(expected.end(), {"SPVFD(1, 1.000000)", "SPVFD(0, 0.500000)"});
  EXPECT_EQ(TakeCalls(), expected);

  Tick();
  EXPECT_TRUE(TakeCalls().empty());
  HostSetsForPage(kParamThreshold, 0.0);
  Tick();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SPVFD(0, 1.000000)"});
}

TEST_F(Idle, StoppedTimerTicksNoMore)
{
  OpenLoadedEditor();
  HostSetsForPage(kParamThreshold, 0.0);
  ASSERT_TRUE(plugin->GetIdleTimer().IsRunning());
  plugin->GetIdleTimer().Stop();
  Tick();
  EXPECT_TRUE(log.calls.empty());
}

// A VST 2.4 host calls its editor idle as often as it likes; the page still
// hears the meters once per interval: at the first call, again once an
// interval has passed, and never more often than the time taken by the
// calls allows (a loaded machine may stretch ten calls in a row over an
// interval, or sleep past the next one).
TEST_F(Idle, TicksDueOnlyOncePerInterval)
{
  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds kInterval{iplug::IdleTimer::kIntervalMs};
  OpenLoadedEditor();
  plugin->cachedSampleRate = 44100;
  const auto metersSent = [&] { return TakeCalls().size() / 3; };
  const auto callTenTimes = [&] {
    for (int i = 0; i < 10; ++i)
      plugin->GetIdleTimer().TickIfDue();
  };
  const Clock::time_point start = Clock::now();
  const auto mostTicks = [&] { return size_t(1 + (Clock::now() - start) / kInterval); };

  callTenTimes();
  const size_t first = metersSent();
  EXPECT_GE(first, 1u);
  EXPECT_LE(first, mostTicks());
  std::this_thread::sleep_for(kInterval + std::chrono::milliseconds(10));
  callTenTimes();
  const size_t second = metersSent();
  EXPECT_GE(second, 1u) << "an interval has passed";
  EXPECT_LE(first + second, mostTicks());
}

} // namespace
} // namespace tavrel::test

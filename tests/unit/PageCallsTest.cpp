#include "EditorFixture.h"

#include "core/Parameters.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <latch>
#include <thread>

namespace tavrel::test {
namespace {

using PageCalls = EditorTest;

TEST_F(PageCalls, CallTextsByteForByte)
{
  struct Case
  {
    std::function<void(EditorPlugin&)> send;
    std::string expected;
  };
  const Case cases[] = {
    {[](EditorPlugin& p) { p.SendParameterValueToPage(0, 0.5, true); }, "SPVFD(0, 0.500000)"},
    {[](EditorPlugin& p) { p.SendParameterValueToPage(0, -30.0, false); }, "SPVFD(0, 0.500000)"},
    {[](EditorPlugin& p) { p.SendParameterValueToPage(0, -90.0, false); }, "SPVFD(0, 0.000000)"},
    {[](EditorPlugin& p) { p.SendParameterValueToPage(3, 0.6, false); }, "SPVFD(3, 1.000000)"},
    {[](EditorPlugin& p) { p.SendParameterValueToPage(15, 1.4, false); }, "SPVFD(15, 0.333333)"},
    {[](EditorPlugin& p) { p.SendParameterValueToPage(16, 1.5, true); }, "SPVFD(16, 1.500000)"},
    {[](EditorPlugin& p) { p.SendControlValueToPage(1, -120.0); }, "SCVFD(1, -120.000000)"},
    {[](EditorPlugin& p) { p.SendControlValueToPage(3, -6.0206); }, "SCVFD(3, -6.020600)"},
    {[](EditorPlugin& p) { p.SendControlMessageToPage(2, -1, 2, "ab"); }, "SCMFD(2, -1, 5, \"YWI=\")"},
    {[](EditorPlugin& p) { p.SendArbitraryMessageToPage(200, 2, "[]"); }, "SAMFD(200, 5, \"W10=\")"},
    {[](EditorPlugin& p) { p.SendArbitraryMessageToPage(-2, 0, ""); }, "SAMFD(-2, 1, \"\")"},
  };
  OpenEditor();
  for (const Case& c : cases)
  {
    log.calls.clear();
    c.send(*plugin);
    EXPECT_EQ(log.calls, std::vector<std::string>{c.expected});
  }
}

TEST_F(PageCalls, DroppedWithoutWebView)
{
  plugin->SendParameterValueToPage(0, 0.5, true);
  plugin->SendControlValueToPage(1, 0.0);
  plugin->SendArbitraryMessageToPage(200, 2, "[]");
  OpenEditor();
  plugin->CloseEditor();
  plugin->SendControlMessageToPage(0, -1, 2, "{}");
  plugin->SendAllParameterValues();
  EXPECT_TRUE(log.calls.empty());
}

// The call text "SAMFD(<tag>, <size>, \"<base64>\")" for a payload of
// 12582894 bytes is one character short of the bound with a two-digit tag
// and reaches it with a three-digit tag.
TEST_F(PageCalls, CallsOfMaximumLengthOrMoreAreNotDelivered)
{
  const std::string payload(12582894, 'x');
  const std::string base64 = iplug::Base64Encode(payload.data(), payload.size());
  OpenEditor();
  for (const int tag : {10, 100})
  {
    const std::string expected = "SAMFD(" + std::to_string(tag) + ", 16777193, \"" + base64 + "\")";
    plugin->SendArbitraryMessageToPage(tag, int(payload.size()), payload.data());
    if (tag == 10)
    {
      ASSERT_EQ(expected.size(), iplug::WebViewEditorDelegate::kMaxCallLength - 1);
      const std::vector<std::string> calls = TakeCalls();
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_TRUE(calls[0] == expected);
    }
    else
    {
      ASSERT_EQ(expected.size(), iplug::WebViewEditorDelegate::kMaxCallLength);
      EXPECT_TRUE(TakeCalls().empty());
    }
  }
}

TEST_F(PageCalls, ParameterDescriptions)
{
  std::string description;
  plugin->WriteParameterDescription(description, kParamThreshold);
  EXPECT_EQ(description, "{\"id\":0, \"name\":\"threshold\", \"type\":\"float\", \"min\":-60.000000, \"max\":0.000000, "
                         "\"default\":0.000000, \"step\":0.100000, \"rate\":\"control\",\"displayType\":0,\"label\":\"dB\"}");

  const char* types[kParamCount] = {"float", "float", "float", "bool", "bool", "bool", "float", "bool", "float",
                                    "float", "bool",  "bool",  "bool", "enum", "bool", "enum", "float"};
  const char* labels[kParamCount] = {"dB", "", "dB", "", "", "", "dB", "", "dB", "dB", "", "", "", "", "", "", "%"};
  for (int i = 0; i < kParamCount; ++i)
  {
    std::string text;
    plugin->WriteParameterDescription(text, i);
    const auto doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc["id"], i);
    EXPECT_EQ(doc["name"], plugin->GetParam(i)->GetName());
    EXPECT_EQ(doc["type"], types[i]) << i;
    EXPECT_EQ(doc["label"], labels[i]) << i;
  }
}

// Calls made on another thread than the editor's never reach the web view
// there: they wait for the editor's thread, which passes them on in the
// order in which they and the host's values were made. Host values wait
// for the idle tick, and so do the calls made after one of them; a call
// that no waiting host value came before goes ahead of the editor thread's
// own next call. Closing the editor drops what waits.
class CallsFromAnotherThread : public EditorTest
{
protected:
  void OnAnotherThread(const std::function<void()>& calls)
  {
    std::thread(calls).join();
    EXPECT_TRUE(log.calls.empty()) << "nothing reaches the web view on another thread";
  }

  std::vector<std::string> AllValues()
  {
    std::vector<std::string> values;
    for (int i = 0; i < kParamCount; ++i)
    {
      char call[64];
      std::snprintf(call, sizeof call, "SPVFD(%i, %f)", i, plugin->GetParam(i)->GetNormalized());
      values.push_back(call);
    }
    return values;
  }

  std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
  {
    std::vector<std::string> all;
    for (const auto& part : parts)
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }
};

TEST_F(CallsFromAnotherThread, GoAheadOfTheEditorThreadsNextCall)
{
  OpenLoadedEditor();
  OnAnotherThread([&] {
    plugin->SendAllParameterValues();
    plugin->SendControlValueToPage(1, -6.0);
  });
  plugin->SendControlValueToPage(2, -3.0);
  EXPECT_EQ(TakeCalls(), Joined({AllValues(), {"SCVFD(1, -6.000000)", "SCVFD(2, -3.000000)"}}));
  plugin->GetIdleTimer().Tick();
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(CallsFromAnotherThread, FollowTheHostValuesMadeBeforeThemAtTheTick)
{
  OpenLoadedEditor();
  std::vector<std::string> valuesSent;
  OnAnotherThread([&] {
    plugin->SendControlValueToPage(1, -6.0);
    HostSetsForPage(kParamThreshold, -30.0);
    plugin->SendAllParameterValues();
    valuesSent = AllValues();
    HostSetsForPage(kParamRatio, 20.0);
  });
  plugin->SendControlValueToPage(2, -3.0);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SCVFD(1, -6.000000)", "SCVFD(2, -3.000000)"}));
  plugin->GetIdleTimer().Tick();
  EXPECT_EQ(TakeCalls(), Joined({{"SPVFD(0, 0.500000)"}, valuesSent, {"SPVFD(1, 1.000000)"}}));
}

// A parameter the host changes again before the tick waits where it was
// changed last, with the value it holds then: the calls made before that
// change no longer wait for it.
TEST_F(CallsFromAnotherThread, WaitOnlyForTheLastChangeOfAParameter)
{
  OpenLoadedEditor();
  OnAnotherThread([&] {
    HostSetsForPage(kParamThreshold, -60.0);
    plugin->SendControlValueToPage(1, -6.0);
    HostSetsForPage(kParamRatio, 20.0);
    plugin->SendControlValueToPage(2, -3.0);
    HostSetsForPage(kParamThreshold, -30.0);
  });
  plugin->SendControlValueToPage(3, -1.0);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SCVFD(1, -6.000000)", "SCVFD(3, -1.000000)"}));
  plugin->GetIdleTimer().Tick();
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SPVFD(1, 1.000000)", "SCVFD(2, -3.000000)", "SPVFD(0, 0.500000)"}));
}

// Several host threads at once, each changing every parameter far more
// often than the editor's thread passes values on, and the same parameters
// as the others: the page ends with the value each parameter holds.
TEST_F(CallsFromAnotherThread, FromSeveralHostThreadsAtOnceEndWithTheHeldValues)
{
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  OpenLoadedEditor();
  std::latch started(kThreads + 1);
  std::atomic<int> running(kThreads);
  std::vector<std::thread> hosts;
  for (int t = 0; t < kThreads; ++t)
    hosts.emplace_back([&, t] {
      started.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round)
        for (int idx = 0; idx < kParamCount; ++idx)
        {
          const iplug::IParam& param = *plugin->GetParam(idx);
          const double share = double((round + t + idx) % 7) / 6.0;
          HostSetsForPage(idx, param.GetMin() + share * (param.GetMax() - param.GetMin()));
        }
      running.fetch_sub(1);
    });
  started.arrive_and_wait();
  while (running.load() > 0)
    plugin->GetIdleTimer().Tick();
  for (std::thread& host : hosts)
    host.join();
  plugin->GetIdleTimer().Tick();

  std::vector<std::string> lastValues(kParamCount);
  for (const std::string& call : TakeCalls())
  {
    int idx = -1;
    if (std::sscanf(call.c_str(), "SPVFD(%d,", &idx) == 1 && idx >= 0 && idx < kParamCount)
      lastValues[size_t(idx)] = call;
  }
  EXPECT_EQ(lastValues, AllValues());
}

TEST_F(CallsFromAnotherThread, AreDroppedWhenTheEditorCloses)
{
  OpenLoadedEditor();
  OnAnotherThread([&] { plugin->SendAllParameterValues(); });
  plugin->CloseEditor();
  OnAnotherThread([&] { plugin->SendAllParameterValues(); });
  OpenLoadedEditor();
  plugin->GetIdleTimer().Tick();
  EXPECT_TRUE(TakeCalls().empty());
}

} // namespace
} // namespace tavrel::test

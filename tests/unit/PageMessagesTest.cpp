/*
 * Drives the plugin's page-message entry point with raw JSON text and checks what each message
 * reaches: parameter values, host gesture notices, stored arbitrary messages, the UI mode and its
 * preferences file, the editor size, and preset loading and saving. Values snapshots every plain
 * value so that a test can prove a message changed nothing. SendArbitrary wraps a payload as a
 * SAMFUI message. Tests that check editor size, presets or replies to the page first open the
 * editor with OpenLoadedEditor. Several tests clear a recorded list before acting, so only the
 * messages under test show in it.
 */
#include "EditorFixture.h"

#include "PresetTestSupport.h"
#include "core/Parameters.h"
#include "ui/PageTags.h"

#include <filesystem>

namespace tavrel::test {
namespace {

class PageMessages : public EditorTest
{
protected:
  // Plain values of every parameter in index order, so two snapshots compare equal only if no
  // parameter moved.
  std::vector<double> Values() const
  {
    std::vector<double> values;
    for (int i = 0; i < kParamCount; ++i)
      values.push_back(plugin->GetParam(i)->Value());
    return values;
  }

  // The page's SAMFUI message for a payload text, encoded the way the page does.
  void SendArbitrary(int msgTag, const std::string& text)
  {
    // The payload travels Base64-encoded in data, so a test can pass any bytes, JSON included,
    // through the same decoding that the arbitrary-payload test checks.
    const nlohmann::json message = {
      {"msg", "SAMFUI"}, {"msgTag", msgTag}, {"ctrlTag", -1}, {"data", iplug::Base64Encode(text.data(), text.size())}};
    plugin->DispatchPageMessage(message.dump());
  }

  std::string PreferencesPath() const { return SettingsFolder() + "/preferences.json"; }
};

TEST_F(PageMessages, IgnoredMessagesChangeNothing)
{
  // Each entry is wrong in one way: text that is not JSON, a top-level array or string, a missing
  // or non-string msg, a missing or non-numeric field, a paramIdx outside the parameter table such
  // as 17, -1 or 1e300, SAMFUI with msgTag, ctrlTag or string data missing or msgTag as large as
  // 1e10, an unhandled name, or a name in the wrong case.
  const char* ignored[] = {
    "not json",
    "[{\"msg\":\"SPVFUI\",\"paramIdx\":0,\"value\":0.5}]",
    "\"SPVFUI\"",
    "{\"paramIdx\":0,\"value\":0.5}",
    "{\"msg\":7,\"paramIdx\":0,\"value\":0.5}",
    "{\"msg\":\"SPVFUI\",\"paramIdx\":0}",
    "{\"msg\":\"SPVFUI\",\"value\":0.5}",
    "{\"msg\":\"SPVFUI\",\"paramIdx\":0,\"value\":\"0.5\"}",
    "{\"msg\":\"SPVFUI\",\"paramIdx\":0,\"value\":true}",
    "{\"msg\":\"SPVFUI\",\"paramIdx\":\"0\",\"value\":0.5}",
    "{\"msg\":\"SPVFUI\",\"paramIdx\":null,\"value\":0.5}",
    "{\"msg\":\"SPVFUI\",\"paramIdx\":17,\"value\":0.5}",
    "{\"msg\":\"SPVFUI\",\"paramIdx\":-1,\"value\":0.5}",
    "{\"msg\":\"SPVFUI\",\"paramIdx\":1e300,\"value\":0.5}",
    "{\"msg\":\"BPCFUI\"}",
    "{\"msg\":\"BPCFUI\",\"paramIdx\":17}",
    "{\"msg\":\"EPCFUI\",\"paramIdx\":[0]}",
    "{\"msg\":\"SAMFUI\",\"msgTag\":999,\"ctrlTag\":-1}",
    "{\"msg\":\"SAMFUI\",\"msgTag\":999,\"ctrlTag\":-1,\"data\":12}",
    "{\"msg\":\"SAMFUI\",\"ctrlTag\":-1,\"data\":\"eyJkYXJrIjoiMiJ9\"}",
    "{\"msg\":\"SAMFUI\",\"msgTag\":999,\"data\":\"eyJkYXJrIjoiMiJ9\"}",
    "{\"msg\":\"SAMFUI\",\"msgTag\":1e10,\"ctrlTag\":-1,\"data\":\"eyJkYXJrIjoiMiJ9\"}",
    "{\"msg\":\"SMMFUI\",\"statusByte\":144,\"dataByte1\":60,\"dataByte2\":100}",
    "{\"msg\":\"SSMFUI\",\"data\":0}",
    "{\"msg\":\"spvfui\",\"paramIdx\":0,\"value\":0.5}",
  };
  OpenLoadedEditor();
  const std::vector<double> before = Values();
  for (const char* text : ignored)
  {
    plugin->DispatchPageMessage(text);
    // Checked after each message, so a failure names the text that moved a value.
    EXPECT_EQ(Values(), before) << text;
  }
  // Beyond values, no message may report a UI change, notify the host, store an arbitrary message
  // or send anything back to the page.
  EXPECT_TRUE(plugin->uiChanges.empty());
  EXPECT_TRUE(plugin->hostNotices.empty());
  EXPECT_TRUE(plugin->pageMessages.empty());
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(PageMessages, ValuesAndGesturesReachTheParameterAndTheHost)
{
  struct Case
  {
    std::string message;
    int idx;
    double plain;
  };
  // The plain value is the normalised value clamped and mapped onto the range: threshold spans -60
  // to 0, so 0.5 gives -30 and 1.7 clamps to 0. paramIdx 2.9 is cut to 2 and true counts as 1.
  // Comp. in rounds 0.4 down to 0, and Dry/Wet at index 16 clamps -3 to 0.
  const Case cases[] = {
    {R"({"msg":"SPVFUI","paramIdx":0,"value":1.7})", 0, 0.0},
    {R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})", 0, -30.0},
    {R"({"value":0.25,"msg":"SPVFUI","paramIdx":2.9})", 2, -10.0},
    {R"({"msg":"SPVFUI","paramIdx":16,"value":-3})", 16, 0.0},
    {R"({"msg":"SPVFUI","paramIdx":3,"value":0.4})", 3, 0.0},
    {R"({"msg":"SPVFUI","paramIdx":true,"value":0.5})", 1, 10.5},
  };
  for (const Case& c : cases)
  {
    plugin->uiChanges.clear();
    plugin->DispatchPageMessage(c.message);
    EXPECT_EQ(plugin->GetParam(c.idx)->Value(), c.plain) << c.message;
    // Each accepted value is reported exactly once, as a UI change of its own index.
    EXPECT_EQ(plugin->uiChanges, (std::vector<std::pair<int, iplug::ChangeSource>>{{c.idx, iplug::kUI}}));
  }
  // The second case set threshold to -30 and no later case touches it, so the compressor's value
  // shows that the change handler ran, not only that the parameter was stored.
  EXPECT_EQ(plugin->compressorChannels[0].thresholdDb, -30.0) << "the change handler ran";

  plugin->DispatchPageMessage(R"({"msg":"BPCFUI","paramIdx":5})");
  // paramIdx 5.5 is cut to 5, so the begin and end gestures name the same parameter.
  plugin->DispatchPageMessage(R"({"msg":"EPCFUI","paramIdx":5.5})");
  EXPECT_EQ(plugin->hostNotices, (std::vector<std::string>{"begin 5", "end 5"}));
}

TEST_F(PageMessages, ArbitraryPayloadIsThreeQuartersOfTheTextZeroFilled)
{
  struct Case
  {
    std::string data;
    std::string payload;
  };
  // The payload length is three quarters of the text length, with bytes that were not decoded left
  // as zero. The 16 characters of the first case give 12 bytes, and each 4-character case gives 3
  // bytes, whatever its padding or stray character.
  const Case cases[] = {
    {"eyJkYXJrIjoiMiJ9", "{\"dark\":\"2\"}"},
    {"YWI=", std::string("ab\0", 3)},
    {"YQ==", std::string("a\0\0", 3)},
    {"YW*j", std::string("a\0\0", 3)},
    {"", ""},
  };
  for (const Case& c : cases)
  {
    plugin->pageMessages.clear();
    // Each message is stored with the tags it arrived with, so the stored entry isolates the
    // decoding.
    plugin->DispatchPageMessage(nlohmann::json{{"msg", "SAMFUI"}, {"msgTag", 5}, {"ctrlTag", -1}, {"data", c.data}}.dump());
    ASSERT_EQ(plugin->pageMessages.size(), 1u);
    EXPECT_EQ(plugin->pageMessages[0].msgTag, 5);
    EXPECT_EQ(plugin->pageMessages[0].ctrlTag, -1);
    EXPECT_EQ(plugin->pageMessages[0].payload, c.payload) << c.data;
  }
}

TEST_F(PageMessages, UiModeIsTakenFromADigitStringOnly)
{
  // A string value holding digits is taken as the mode and written back to the file as a number.
  SendArbitrary(kMsgTagUiMode, R"({"dark":"2"})");
  // 16 Base64 characters decode to 12 bytes, the full length of the JSON text.
  EXPECT_EQ(plugin->pageMessages.back().payload.size(), 12u);
  EXPECT_EQ(plugin->darkMode, 2);
  EXPECT_EQ(ReadBytes(PreferencesPath()), R"({"dark":2})");

  // A number, an array, text after the object, a different key or text that is not JSON leaves
  // both the mode and the file as they were.
  for (const char* text : {R"({"dark":1})", R"(["dark"])", R"({"dark":"1"} x)", R"({"light":"1"})", "dark"})
  {
    SendArbitrary(kMsgTagUiMode, text);
    EXPECT_EQ(plugin->darkMode, 2) << text;
    EXPECT_EQ(ReadBytes(PreferencesPath()), R"({"dark":2})") << text;
  }

  // The string is read like a leading integer. Spaces and a sign are accepted and reading stops at
  // the first non-digit, so " -7x" gives -7, and "auto", which has no digits, gives 0.
  SendArbitrary(kMsgTagUiMode, R"({"dark":" -7x"})");
  EXPECT_EQ(plugin->darkMode, -7);
  SendArbitrary(kMsgTagUiMode, R"({"dark":"auto"})");
  EXPECT_EQ(plugin->darkMode, 0);
}

TEST_F(PageMessages, UiModeNumberWritesNothing)
{
  // A numeric dark value changes nothing here, and no preferences file appears.
  SendArbitrary(kMsgTagUiMode, R"({"dark":2})");
  EXPECT_EQ(plugin->darkMode, 0);
  EXPECT_FALSE(std::filesystem::exists(PreferencesPath()));
}

TEST_F(PageMessages, ResizeDropsFractionsAndStaysWithinTheEditorLimits)
{
  struct Case
  {
    std::string text;
    int width;
    int height;
  };
  // Fractions are dropped (875.5 gives 875) and sizes clamp between 266 by 200 and 2400 by 1800.
  // The last three messages carry a y beyond any int, a string x, or no y at all. They are
  // ignored, so the size stays at the previous 2400 by 1800.
  const Case cases[] = {
    {R"({"x":875.5,"y":656.625})", 875, 656},
    {R"({"x":0,"y":-5})", 266, 200},
    {R"({"x":100000,"y":5000})", 2400, 1800},
    {R"({"x":900,"y":1e12})", 2400, 1800},
    {R"({"x":"900","y":700})", 2400, 1800},
    {R"({"x":900})", 2400, 1800},
  };
  OpenLoadedEditor();
  for (const Case& c : cases)
  {
    SendArbitrary(kMsgTagResizeEditor, c.text);
    EXPECT_EQ(plugin->GetEditorWidth(), c.width) << c.text;
    EXPECT_EQ(plugin->GetEditorHeight(), c.height) << c.text;
  }
  // Only the three accepted messages asked the host to resize.
  EXPECT_EQ(plugin->hostResizes, (std::vector<std::array<int, 2>>{{875, 656}, {266, 200}, {2400, 1800}}));
  // The last bounds set are the clamped maximum, with the origin at zero.
  EXPECT_EQ(log.bounds.back(), (std::array<int, 4>{0, 0, 2400, 1800}));
  EXPECT_EQ(log.bounds.size(), 4u) << "opening and three resizes";
}

TEST_F(PageMessages, FactoryPresetEmptyRestoresDefaults)
{
  OpenLoadedEditor();
  plugin->DispatchPageMessage(R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})");
  plugin->DispatchPageMessage(R"({"msg":"SPVFUI","paramIdx":14,"value":1})");
  plugin->uiChanges.clear();

  // An unknown name and an empty name load nothing and send nothing to the page, leaving threshold
  // at the -30 set above.
  SendArbitrary(kMsgTagLoadFactoryPreset, "Nope");
  SendArbitrary(kMsgTagLoadFactoryPreset, "");
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(plugin->GetParam(kParamThreshold)->Value(), -30.0);

  // Empty sets every parameter to its default and reports each one, in index order, as a preset
  // recall.
  SendArbitrary(kMsgTagLoadFactoryPreset, "Empty");
  for (int i = 0; i < kParamCount; ++i)
    EXPECT_EQ(plugin->GetParam(i)->Value(), plugin->GetParam(i)->GetDefault()) << i;
  ASSERT_EQ(plugin->uiChanges.size(), size_t(kParamCount));
  for (int i = 0; i < kParamCount; ++i)
    EXPECT_EQ(plugin->uiChanges[size_t(i)], std::make_pair(i, iplug::kPresetRecall));
  EXPECT_EQ(plugin->compressorChannels[0].thresholdDb, 0.0);
  const std::vector<std::string> calls = TakeCalls();
  ASSERT_EQ(calls.size(), size_t(kParamCount));
  // Threshold's default of 0 is the top of its -60 to 0 range, so the page receives normalised 1.
  EXPECT_EQ(calls[0], "SPVFD(0, 1.000000)");
}

TEST_F(PageMessages, SavedUserPresetIsListedAndLoadsBack)
{
  OpenLoadedEditor();
  plugin->DispatchPageMessage(R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})");
  // Saving writes the preset file into the settings folder and answers with a single arbitrary
  // message carrying the preset list.
  SendArbitrary(kMsgTagSaveUserPreset, "Warm");
  EXPECT_TRUE(std::filesystem::exists(SettingsFolder() + "/Warm.fxp"));
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SAMFD(200, 13, \"WyJXYXJtIl0=\")"});

  // Threshold is moved away from the saved -30 and the replies are discarded, so the load is seen
  // on its own.
  plugin->DispatchPageMessage(R"({"msg":"SPVFUI","paramIdx":0,"value":1})");
  TakeCalls();
  SendArbitrary(kMsgTagLoadUserPreset, "Warm");
  EXPECT_EQ(plugin->GetParam(kParamThreshold)->Value(), -30.0);
  const std::vector<std::string> calls = TakeCalls();
  ASSERT_EQ(calls.size(), size_t(kParamCount)) << "values only, no list";
  // Threshold -30 is the middle of its range, so the page is sent 0.500000.
  EXPECT_EQ(calls[0], "SPVFD(0, 0.500000)");
}

TEST_F(PageMessages, SaveAnswersWithTheListEvenWhenNothingIsWritten)
{
  OpenLoadedEditor();
  // A name containing a slash writes no file, yet the page is still sent the list.
  SendArbitrary(kMsgTagSaveUserPreset, "x/y");
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SAMFD(200, 5, \"W10=\")"});
}

} // namespace
} // namespace tavrel::test

// What a host's generic editor and automation lanes see: the parameter list,
// conversions and display texts, and how the plug-in reports the changes it
// makes itself.
#include "ComponentHandler.h"
#include "ParameterIds.h"
#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrel::test {
namespace {

std::string Utf8(const int16_t* text)
{
  // Keeps only the low byte of each UTF-16 code unit, so only ASCII text survives the round trip,
  // which is all these tests compare; the 128 bound keeps a v3_str_128 with no zero terminator
  // from being read past its end.
  std::string out;
  for (size_t i = 0; i < 128 && text[i]; ++i)
    out += char(text[i]);
  return out;
}

std::vector<int16_t> Utf16(const std::string& text)
{
  // Widens each byte of the ASCII text to one code unit and adds a zero terminator, so text.data()
  // can be passed where a zero-terminated UTF-16 string is expected.
  std::vector<int16_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

// Every test gets a fresh handler and plug-in instance, so nothing set in one test carries into
// the next.
class Vst3Controller : public ::testing::Test
{
protected:
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; a failed
  // call still returns the zeroed info, so the caller's comparisons report the mismatch.
  v3_param_info Info(int32_t index)
  {
    v3_param_info info{};
    EXPECT_EQ(v3_cpp_obj(controller)->get_parameter_info(controller, index, &info), V3_OK);
    return info;
  }

  std::string Display(v3_param_id id, double normalized)
  {
    v3_str_128 text{};
    EXPECT_EQ(v3_cpp_obj(controller)->get_parameter_string_for_value(controller, id, normalized, text), V3_OK);
    return Utf8(text);
  }

  // The host's handler outlives the plug-in that holds it.
  ComponentHandler handler;
  PluginInstance plugin;
  // Filled from plugin in a default member initializer, which works only because plugin is
  // declared above it and members are initialized in declaration order.
  v3_edit_controller** controller = plugin.controller;
};

TEST_F(Vst3Controller, ListsTheSeventeenParametersThenTheHostBypass)
{
  // Seventeen parameters of the plug-in plus the host bypass, which sits last at index 17.
  ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_count(controller), 18);

  struct Expected
  {
    int32_t index;
    v3_param_id id;
    const char* title;
    const char* units;
    int32_t steps;
    double defaultNormalized;
    int32_t flags;
  };
  // Step counts follow the VST3 rule that 0 means continuous and n steps mean n + 1 values: 1 is
  // an on/off switch and 3 is a four-entry list. Index 14 is the plug-in's own "Bypass"; only the
  // one at index 17 carries V3_PARAM_IS_BYPASS.
  const Expected table[] = {
    {0, kThreshold, "threshold", "dB", 0, 1.0, V3_PARAM_CAN_AUTOMATE},
    {1, kRatio, "ratio", "", 0, 0.0, V3_PARAM_CAN_AUTOMATE},
    {3, kCompIn, "comp. in", "", 1, 1.0, V3_PARAM_CAN_AUTOMATE},
    {6, 6, "target GR", "dB", 0, 0.75, V3_PARAM_CAN_AUTOMATE},
    {13, kAutoGainTarget, "auto gain target", "", 3, 0.0, V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_LIST},
    {14, 14, "Bypass", "", 1, 0.0, V3_PARAM_CAN_AUTOMATE},
    {16, kDryWet, "Dry/Wet", "%", 0, 1.0, V3_PARAM_CAN_AUTOMATE},
    {17, kHostBypass, "Bypass", "", 1, 0.0, V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_BYPASS},
  };
  for (const Expected& e : table)
  {
    const v3_param_info info = Info(e.index);
    EXPECT_EQ(info.param_id, e.id) << e.title;
    EXPECT_EQ(Utf8(info.title), e.title);
    EXPECT_EQ(Utf8(info.units), e.units) << e.title;
    EXPECT_EQ(info.step_count, e.steps) << e.title;
    EXPECT_DOUBLE_EQ(info.default_normalised_value, e.defaultNormalized) << e.title;
    EXPECT_EQ(info.flags, e.flags) << e.title;
  }
  v3_param_info info{};
  // Index 18 is one past the last parameter, so the lookup must fail rather than fill info.
  EXPECT_NE(v3_cpp_obj(controller)->get_parameter_info(controller, 18, &info), V3_OK);
}

TEST_F(Vst3Controller, ConvertsAndDisplaysValues)
{
  // The three threshold expectations fit one linear map from -60 dB at 0 to 0 dB at 1: 0.5 gives
  // -30, 0.25 gives -45, and 0.123 gives -60 + 0.123 × 60 = -52.62.
  EXPECT_EQ(Display(kThreshold, 0.5), "-30.0");
  EXPECT_EQ(Display(kRatio, RatioNormalized(4.0)), "4.0");
  // 0.997 is 99.7 %, and the expected text is "99", so the percentage's fraction is dropped rather
  // than rounded up to 100.
  EXPECT_EQ(Display(kDryWet, 0.997), "99");
  EXPECT_EQ(Display(kCompIn, 1.0), "on");
  EXPECT_EQ(Display(kAutoGainTarget, 0.5), "+2VU");
  EXPECT_EQ(Display(kHostBypass, 1.0), "on");

  EXPECT_DOUBLE_EQ(v3_cpp_obj(controller)->normalised_parameter_to_plain(controller, kThreshold, 0.123), -52.62);
  EXPECT_DOUBLE_EQ(v3_cpp_obj(controller)->normalised_parameter_to_plain(controller, 15, 1.0 / 6.0), 1.0);
  EXPECT_DOUBLE_EQ(v3_cpp_obj(controller)->plain_parameter_to_normalised(controller, kRatio, 10.5), 0.5);

  double normalized = -1.0;
  std::vector<int16_t> text = Utf16("off");
  ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_value_for_string(controller, kCompIn, text.data(), &normalized), V3_OK);
  EXPECT_EQ(normalized, 0.0);
  text = Utf16("-45");
  ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_value_for_string(controller, kThreshold, text.data(), &normalized), V3_OK);
  EXPECT_DOUBLE_EQ(normalized, 0.25);
  text = Utf16("loud");
  // Text that does not parse as a number is refused with V3_FALSE.
  EXPECT_EQ(v3_cpp_obj(controller)->get_parameter_value_for_string(controller, kThreshold, text.data(), &normalized), V3_FALSE);
  v3_str_128 unknown{};
  // 17 is the host bypass's index but not its id, so it names no parameter and the lookup fails.
  EXPECT_EQ(v3_cpp_obj(controller)->get_parameter_string_for_value(controller, 17, 0.5, unknown), V3_FALSE);
}

TEST_F(Vst3Controller, HostValuesAreStoredWithoutTellingTheHostBack)
{
  ASSERT_EQ(v3_cpp_obj(controller)->set_component_handler(controller, handler.Interface()), V3_OK);
  // Stores the host's values but must send nothing back to the handler; handler.edits at the end
  // checks that.
  EXPECT_EQ(v3_cpp_obj(controller)->set_parameter_normalised(controller, kThreshold, 0.25), V3_OK);
  EXPECT_EQ(v3_cpp_obj(controller)->set_parameter_normalised(controller, kHostBypass, 1.0), V3_OK);
  // As in the display test, 17 is no parameter id, so the store is refused.
  EXPECT_EQ(v3_cpp_obj(controller)->set_parameter_normalised(controller, 17, 1.0), V3_FALSE);
  EXPECT_DOUBLE_EQ(plugin.Normalized(kThreshold), 0.25);
  EXPECT_EQ(plugin.Normalized(kHostBypass), 1.0);
  EXPECT_TRUE(handler.edits.empty());
}

// What a host asks of the editor view before it gives it a window.
TEST_F(Vst3Controller, EditorViewTakesX11WindowsAndKeepsItsSizeWithinLimits)
{
  // Only the "editor" view name creates a view.
  EXPECT_EQ(v3_cpp_obj(controller)->create_view(controller, "other"), nullptr);
  v3_plugin_view** view = v3_cpp_obj(controller)->create_view(controller, "editor");
  ASSERT_NE(view, nullptr);

  EXPECT_EQ(v3_cpp_obj(view)->is_platform_type_supported(view, "X11EmbedWindowID"), V3_OK);
  EXPECT_EQ(v3_cpp_obj(view)->is_platform_type_supported(view, "HWND"), V3_FALSE);
  // Attaching without a parent window fails even for the supported platform type.
  EXPECT_EQ(v3_cpp_obj(view)->attached(view, nullptr, "X11EmbedWindowID"), V3_FALSE);
  EXPECT_EQ(v3_cpp_obj(view)->can_resize(view), V3_FALSE);

  v3_view_rect size{};
  ASSERT_EQ(v3_cpp_obj(view)->get_size(view, &size), V3_OK);
  EXPECT_EQ(size.right - size.left, 800);
  EXPECT_EQ(size.bottom - size.top, 600);

  struct Case
  {
    v3_view_rect asked;
    v3_view_rect allowed;
  };
  // The cases clamp width and height separately between 266 × 200 and 2400 × 1800 and leave left
  // and top alone. A request of 100 × 50 at (10, 20) grows to 266 × 200, giving right 276 and
  // bottom 220; 5000 × 4000 shrinks to 2400 × 1800; 266 × 1800 sits on both limits and is kept as
  // asked.
  const Case cases[] = {
    {{0, 0, 1000, 700}, {0, 0, 1000, 700}},
    {{10, 20, 110, 70}, {10, 20, 276, 220}},
    {{0, 0, 5000, 4000}, {0, 0, 2400, 1800}},
    {{0, 0, 266, 1800}, {0, 0, 266, 1800}},
  };
  for (const Case& c : cases)
  {
    v3_view_rect rect = c.asked;
    EXPECT_EQ(v3_cpp_obj(view)->check_size_constraint(view, &rect), V3_OK);
    EXPECT_EQ(rect.left, c.allowed.left);
    EXPECT_EQ(rect.top, c.allowed.top);
    EXPECT_EQ(rect.right, c.allowed.right);
    EXPECT_EQ(rect.bottom, c.allowed.bottom);
  }
  // The view held only the reference create_view returned, so this release destroys it.
  EXPECT_EQ(v3_cpp_obj_unref(view), 0u);
}

TEST_F(Vst3Controller, ComponentHandlerIsHeldUntilTerminate)
{
  ASSERT_EQ(v3_cpp_obj(controller)->set_component_handler(controller, handler.Interface()), V3_OK);
  // Two references: the handler's own and the one the controller took in set_component_handler.
  EXPECT_EQ(handler.refCount, 2u);
  ASSERT_EQ(v3_cpp_obj_terminate(plugin.component), V3_OK);
  EXPECT_EQ(handler.refCount, 1u);
  // Initializes again so the fixture's plug-in is torn down from an initialized state.
  ASSERT_EQ(v3_cpp_obj_initialize(plugin.component, nullptr), V3_OK);
}

// Coupled changes made inside a process call go back with that call; the
// component handler is not called from the audio thread.
TEST_F(Vst3Controller, ChangesInsideProcessingGoToTheOutputParameterChanges)
{
  ASSERT_EQ(v3_cpp_obj(controller)->set_component_handler(controller, handler.Interface()), V3_OK);
  ASSERT_NO_FATAL_FAILURE(plugin.Start(2, V3_SAMPLE_32));

  render::ParameterChanges changes;
  // With input and output linked, a 7.3 dB input trim makes the plug-in set the output trim to
  // -7.3 dB itself, within the same process call.
  changes.AddPoint(kLinkIO, 0, 1.0);
  changes.AddPoint(kInputTrim, 0, TrimNormalized(7.3));
  render::ParameterChanges reported;
  AudioBuffers<float> input = Sine<float>(2, kMaxBlock, 0.5);
  AudioBuffers<float> output(2, kMaxBlock);
  ASSERT_EQ(plugin.Process(&input, output, &changes, &reported), V3_OK);

  EXPECT_TRUE(handler.edits.empty());
  // The derived change comes back as exactly one queue holding one point, for the output trim
  // only.
  ASSERT_EQ(reported.queues.size(), 1u);
  EXPECT_EQ(reported.queues[0].id, kOutputTrim);
  ASSERT_EQ(reported.queues[0].points.size(), 1u);
  EXPECT_NEAR(reported.queues[0].points[0].second, TrimNormalized(-7.3), 1e-12);
  EXPECT_NEAR(plugin.Normalized(kOutputTrim), TrimNormalized(-7.3), 1e-12);
}

// A state restore on the host's thread gives back the make-up gain as it was
// saved, so it derives nothing and has nothing to tell the component handler.
TEST_F(Vst3Controller, ARestoreEditsNothingOfItsOwn)
{
  PluginInstance source;
  ASSERT_NO_FATAL_FAILURE(source.Start(2, V3_SAMPLE_32));
  render::ParameterChanges makeup;
  // These settings make the source derive a make-up gain while it processes, so its saved state
  // holds a derived value.
  makeup.AddPoint(kThreshold, 0, ThresholdNormalized(-20.0));
  makeup.AddPoint(kRatio, 0, RatioNormalized(4.0));
  makeup.AddPoint(kMakeupGain, 0, 1.0);
  makeup.AddPoint(kOutGain, 0, OutGainNormalized(3.0));
  AudioBuffers<float> input = Sine<float>(2, kMaxBlock, 0.5);
  AudioBuffers<float> output(2, kMaxBlock);
  ASSERT_EQ(source.Process(&input, output, &makeup), V3_OK);

  ASSERT_EQ(v3_cpp_obj(controller)->set_component_handler(controller, handler.Interface()), V3_OK);
  // Restores the source's bytes; the restored out gain must equal the saved one exactly, with
  // nothing sent to the handler.
  ASSERT_EQ(plugin.SetState(source.GetState()), V3_OK);

  EXPECT_TRUE(handler.edits.empty());
  EXPECT_EQ(plugin.Normalized(kOutGain), source.Normalized(kOutGain));
  EXPECT_NEAR(plugin.Normalized(kOutGain), OutGainNormalized(3.0), 1e-12);
}

} // namespace
} // namespace tavrel::test

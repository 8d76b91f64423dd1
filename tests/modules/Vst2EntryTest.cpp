// The two exported entries and the effect record they return.
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tavrel::test::vst2 {
namespace {

// The four characters are packed with the first one in the top byte, so 'T' lands in bits 24 to
// 31.
constexpr int32_t kPluginCode = ('T' << 24) | ('5' << 16) | ('1' << 8) | '0';

class Vst2Entry : public ::testing::TestWithParam<const char*>
{
};

TEST_P(Vst2Entry, RecordCarriesTheIdentityAndConfiguration)
{
  // Each parameter value names one exported entry, and both entries must return a fully filled
  // record.
  Instance plugin(GetParam());
  const vst_effect& e = *plugin.Effect();
  EXPECT_EQ(uint32_t(e.magic_number), 0x56737450u);
  EXPECT_EQ(e.num_programs, 1);
  EXPECT_EQ(e.num_params, 17);
  EXPECT_EQ(e.num_inputs, 2);
  EXPECT_EQ(e.num_outputs, 2);
  EXPECT_EQ(e.flags, 0x1039);
  EXPECT_EQ(e.delay, 0);
  EXPECT_EQ(e._unknown_float_00, 1.0f);
  EXPECT_EQ(e.unique_id, kPluginCode);
  EXPECT_EQ(e.version, 10000);
  // Only checks that the pointers are non-null; what they do is checked by the other tests.
  EXPECT_NE(e.effect_internal, nullptr);
  EXPECT_NE(e.control, nullptr);
  EXPECT_NE(e.get_parameter, nullptr);
  EXPECT_NE(e.set_parameter, nullptr);
  EXPECT_NE(e.process_float, nullptr);
  EXPECT_NE(e.process_double, nullptr);
}

// Runs the record test once through each exported entry name.
INSTANTIATE_TEST_SUITE_P(BothEntries, Vst2Entry, ::testing::Values("VSTPluginMain", "main"));

// Everything but the object pointer is the same whichever entry made it.
TEST(Vst2Entries, GiveEqualRecordsForSeparateInstances)
{
  Instance a("VSTPluginMain");
  Instance b("main");
  Instance c("VSTPluginMain");
  // Each call to an entry must make a new effect record and a new object, whichever entry is used.
  EXPECT_NE(a.Effect(), b.Effect());
  EXPECT_NE(a.Effect(), c.Effect());
  EXPECT_NE(a.Effect()->effect_internal, b.Effect()->effect_internal);
  EXPECT_NE(a.Effect()->effect_internal, c.Effect()->effect_internal);

  vst_effect copyA = *a.Effect();
  vst_effect copyB = *b.Effect();
  // Both pointer fields differ per instance, so they are zeroed in the copies before the byte
  // comparison.
  copyA.effect_internal = copyB.effect_internal = nullptr;
  copyA.host_internal = copyB.host_internal = nullptr;
  EXPECT_EQ(std::memcmp(&copyA, &copyB, sizeof copyA), 0);
}

TEST(Vst2Dispatcher, DescribesTheEffect)
{
  Instance plugin;
  EXPECT_EQ(plugin.Text(kGetEffectName), "TavrelT510");
  EXPECT_EQ(plugin.Text(kGetVendorString), "Tavrel");
  EXPECT_EQ(plugin.Text(kGetProductString), "TavrelT510");
  EXPECT_EQ(plugin.Dispatch(kGetVendorVersion), 10000);
  EXPECT_EQ(plugin.Dispatch(kGetVstVersion), 2400);
  EXPECT_EQ(plugin.Dispatch(kGetPlugCategory), 1);
  EXPECT_EQ(plugin.Dispatch(kGetProgram), 0);
  EXPECT_EQ(plugin.Text(kGetProgramName), "Empty");

  // Writable arrays, because the dispatcher takes a non-const pointer.
  char receiveTime[] = "receiveVstTimeInfo";
  char receiveMidi[] = "receiveVstMidiEvent";
  EXPECT_EQ(plugin.Dispatch(kCanDo, 0, 0, receiveTime), 1);
  // The plug-in answers 1 for yes and -1 for no, so both answers are checked.
  EXPECT_EQ(plugin.Dispatch(kCanDo, 0, 0, receiveMidi), -1);
}

// Hosts size their editor window from this rectangle and may keep its
// address.
TEST(Vst2Dispatcher, GivesTheEditorSizeAtAnAddressThatLasts)
{
  Instance plugin;
  vst_rect* rect = nullptr;
  // The request writes a rect pointer into the variable whose address is passed; 1 means it gave
  // one.
  ASSERT_EQ(plugin.Dispatch(kEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 600);
  EXPECT_EQ(rect->right, 800);
  vst_rect* again = nullptr;
  ASSERT_EQ(plugin.Dispatch(kEditGetRect, 0, 0, &again), 1);
  // A second request returns the same address, so a host may keep the first one.
  EXPECT_EQ(again, rect);
  // With no out-pointer, both the rect request and opening an editor answer 0.
  EXPECT_EQ(plugin.Dispatch(kEditGetRect), 0);
  EXPECT_EQ(plugin.Dispatch(kEditOpen), 0);
}

TEST(Vst2Dispatcher, DescribesParameters)
{
  Instance plugin;
  EXPECT_EQ(plugin.Text(kGetParamName, 0), "threshold");
  EXPECT_EQ(plugin.Text(kGetParamLabel, 0), "dB");
  EXPECT_EQ(plugin.Text(kGetParamName, 13), "auto gain target");
  EXPECT_EQ(plugin.Text(kGetParamName, 16), "Dry/Wet");
  EXPECT_EQ(plugin.Text(kGetParamLabel, 16), "%");
  // Indices 0 to 16 cover all 17 parameters; 17 is one past the end and must answer 0 to both
  // requests.
  for (int i = 0; i < 17; ++i)
    EXPECT_EQ(plugin.Dispatch(kCanBeAutomated, i), 1) << i;
  EXPECT_EQ(plugin.Dispatch(kCanBeAutomated, 17), 0);
  EXPECT_EQ(plugin.Dispatch(kGetParamName, 17, 0, nullptr), 0);
}

} // namespace
} // namespace tavrel::test::vst2

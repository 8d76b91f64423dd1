/*
 * Loads the built AAX module and checks what it declares: one dynamics effect with a mono and a
 * stereo component, each with exactly the listed properties. It also checks that no further
 * component or class factory is handed out. When a registration step fails, it checks how that is
 * reported, as an assertion or a caught trace in the module's recording services. Each test
 * constructs its own AaxModule, so the recorded services and collection start empty.
 */
#include "AaxModule.h"
#include "core/PluginConfig.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using namespace aaxlite;

using iplug::FourCC;

// The IDs and stem format for one component, kept in the same order as effect.components.
struct ExpectedComponent
{
  uint32_t nativeId;
  uint32_t audioSuiteId;
  StemFormat stem;
};

TEST(AaxDescription, RegistersOneDynamicsEffectWithAMonoAndAStereoComponent)
{
  AaxModule module;
  RecordingCollection collection;
  // Register hands the collection to the module's ACFRegisterPlugin export, which records
  // everything the plug-in describes.
  ASSERT_EQ(module.Register(collection), AAX_SUCCESS);

  ASSERT_EQ(collection.effects.size(), 1u);
  EXPECT_EQ(collection.effects[0].first, "com.Tavrel.aax.TavrelT510");
  const RecordingEffect& effect = *collection.effects[0].second;
  EXPECT_EQ(effect.names, std::vector<std::string>{"TavrelT510"});
  EXPECT_EQ(collection.packageNames, std::vector<std::string>{"TavrelT510"});
  EXPECT_EQ(effect.categories, std::vector<uint32_t>{kCategoryDynamics});
  EXPECT_EQ(collection.manufacturerName, "Tavrel");
  EXPECT_EQ(collection.packageVersion, 0x00010000u);
  EXPECT_NE(effect.procs.at(ProcPtrId::EffectParameters), nullptr);
  EXPECT_NE(effect.procs.at(ProcPtrId::EffectGUI), nullptr);
  // A successful registration leaves no assertion and no trace behind.
  EXPECT_TRUE(module.services.assertions.empty());
  EXPECT_TRUE(module.services.traces.empty());

  // Mono comes first and stereo second; the loop compares component n with entry n.
  const ExpectedComponent expected[] = {
    {FourCC("IEF1"), FourCC("IEA1"), kStemFormatMono},
    {FourCC("IEF2"), FourCC("IEA2"), kStemFormatStereo},
  };
  ASSERT_EQ(effect.components.size(), 2u);
  for (size_t n = 0; n < 2; ++n)
  {
    SCOPED_TRACE(n);
    const RecordingComponent& component = *effect.components[n];
    // Each component must register all four render-context fields the render callback reads.
    EXPECT_TRUE(component.audioIn && component.audioOut && component.bufferLength && component.effectField);
    ASSERT_EQ(component.nodes.size(), 1u);
    EXPECT_EQ(component.nodes[0].type, MidiNodeType::Transport);
    EXPECT_EQ(component.nodes[0].name, "Transport");
    EXPECT_EQ(component.nodes[0].mask, 0xFFFFu);
    EXPECT_NE(component.render, nullptr);

    // Exactly these: no multi-mono constraint, side-chain, hybrid stems or 151.
    const std::map<Property, int32_t> properties = {
      {Property::ManufacturerId, int32_t(kMfrCode)},
      {Property::ProductId, int32_t(kPluginCode)},
      {Property::NativePlugInId, int32_t(expected[n].nativeId)},
      {Property::AudioSuitePlugInId, int32_t(expected[n].audioSuiteId)},
      {Property::InputStemFormat, int32_t(expected[n].stem)},
      {Property::OutputStemFormat, int32_t(expected[n].stem)},
      {Property::LatencyContribution, 0},
      {Property::CanBypass, 1},
      {Property::Flag300, 1},
      {Property::UsesTransport, 1},
    };
    ASSERT_NE(component.properties, nullptr);
    // Map equality fails on any extra property as well as on a missing or different one.
    EXPECT_EQ(component.properties->values, properties);
  }
}

// Every component comes with the plug-in's description and every object
// from the factories it names: the module registers no further component
// and gives out no class factory.
TEST(AaxDescription, NoFurtherComponentsAndNoClassFactory)
{
  AaxModule module;
  // The slot is preset to the module's address for each sampled index, so a cleared slot shows the
  // module wrote nullptr.
  for (uint32_t index : {0u, 1u, 7u})
  {
    void* component = &module;
    EXPECT_EQ(module.RegisterComponent(index, &component), AAX_SUCCESS);
    EXPECT_EQ(component, nullptr);
  }
  // A null out-pointer is refused rather than written through.
  EXPECT_EQ(module.RegisterComponent(0, nullptr), AAX_ERROR_NULL_OBJECT);

  // Only the first three bytes are set; any ID is expected to be refused alike.
  const uint8_t id[16] = {1, 2, 3};
  void* factory = &module;
  EXPECT_EQ(module.GetClassFactory(id, id, &factory), kClassNotAvailable);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(module.GetClassFactory(id, id, nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST(AaxDescription, ACollectionWithoutDescriptorsGetsNothing)
{
  AaxModule module;
  RecordingCollection collection;
  // Without descriptors, Register reports AAX_ERROR_NULL_OBJECT and records nothing. The failure
  // is caught inside the module and recorded as one trace, not thrown across the export.
  collection.givesDescriptors = false;
  EXPECT_EQ(module.Register(collection), AAX_ERROR_NULL_OBJECT);
  EXPECT_TRUE(collection.effects.empty());
  EXPECT_TRUE(collection.packageNames.empty());
  EXPECT_EQ(module.services.traces, std::vector<std::string>{"AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT"});
}

// A failed step keeps the effect out of the collection, is asserted, and the
// package still carries its maker and version.
TEST(AaxDescription, FailedStepsAreReportedAndTheEffectIsNotAdded)
{
  // One failing step, the result Register should return and how many assertions the services
  // should record.
  struct Case
  {
    const char* name;
    AAX_Result categoryResult;
    AAX_Result addEffectResult;
    AAX_Result expected;
    size_t assertions;
  };
  // A category failure is asserted three times and an add-effect failure once. In both cases
  // Register returns the failing step's code.
  const Case cases[] = {
    {"category", AAX_ERROR_INVALID_PARAMETER_ID, AAX_SUCCESS, AAX_ERROR_INVALID_PARAMETER_ID, 3},
    {"add effect", AAX_SUCCESS, AAX_ERROR_NULL_OBJECT, AAX_ERROR_NULL_OBJECT, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    AaxModule module;
    RecordingCollection collection;
    collection.categoryResult = c.categoryResult;
    collection.addEffectResult = c.addEffectResult;
    EXPECT_EQ(module.Register(collection), c.expected);
    EXPECT_TRUE(collection.effects.empty());
    EXPECT_EQ(module.services.assertions, std::vector<std::string>(c.assertions, "err == AAX_SUCCESS"));
    EXPECT_EQ(collection.manufacturerName, "Tavrel");
    EXPECT_EQ(collection.packageVersion, 0x00010000u);
  }
}

} // namespace
} // namespace tavrel::test

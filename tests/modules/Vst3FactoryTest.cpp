// The module's exports and its factory, seen through the binary interface.
#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <string>

namespace tavrel::test {
namespace {

std::string Utf16(const int16_t* text, size_t capacity)
{
  std::string out;
  // The capacity is the caller's, because the UTF-16 fields of v3_class_info_3 compared below hold
  // 64 code units.
  for (size_t i = 0; i < capacity && text[i]; ++i)
    out += char(text[i]);
  return out;
}

TEST(Vst3Module, ExportsOnlyTheThreeEntryPoints)
{
  // Loads the module first; with RTLD_NOLOAD, dlopen returns a handle only when the library is
  // already loaded, and the later dlclose releases the reference this dlopen added.
  TestModule();
  void* library = dlopen(render::BundleBinaryPath(TAVREL_VST3_BUNDLE).c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit"})
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  // Instances are made only through the factory, so this helper is not exported.
  EXPECT_EQ(dlsym(library, "CreateVst3Instance"), nullptr);
  dlclose(library);
}

TEST(Vst3Module, SecondFactoryCallReturnsTheSameObjectWithOneMoreReference)
{
  TestModule();
  void* library = dlopen(render::BundleBinaryPath(TAVREL_VST3_BUNDLE).c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto getPluginFactory = reinterpret_cast<v3_plugin_factory** (*)()>(dlsym(library, "GetPluginFactory"));
  ASSERT_NE(getPluginFactory, nullptr);

  // Both calls return the same object, and each call adds one reference to it.
  v3_plugin_factory** first = getPluginFactory();
  v3_plugin_factory** second = getPluginFactory();
  EXPECT_EQ(first, TestModule().Factory());
  EXPECT_EQ(second, first);
  // Each unref returns the count left after the release. Starting from three references, the two
  // releases give 2 and then 1, which is what the two checks expect.
  const uint32_t afterFirstRelease = v3_cpp_obj_unref(second);
  const uint32_t afterSecondRelease = v3_cpp_obj_unref(first);
  EXPECT_EQ(afterFirstRelease, afterSecondRelease + 1);
  EXPECT_EQ(afterSecondRelease, 1u) << "the module loader holds the remaining reference";
  dlclose(library);
}

TEST(Vst3Factory, DescribesTheMakerAndOneAudioEffectClass)
{
  v3_plugin_factory** factory = TestModule().Factory();
  v3_factory_info factoryInfo{};
  ASSERT_EQ(v3_cpp_obj(factory)->get_factory_info(factory, &factoryInfo), V3_OK);
  EXPECT_STREQ(factoryInfo.vendor, "Tavrel");
  EXPECT_GT(std::strlen(factoryInfo.url), 0u);
  EXPECT_GT(std::strlen(factoryInfo.email), 0u);
  EXPECT_EQ(factoryInfo.flags, 16);
  // The factory lists exactly one class, so index 1 is out of range below.
  EXPECT_EQ(v3_cpp_obj(factory)->num_classes(factory), 1);

  v3_plugin_factory_2** factory2 = nullptr;
  ASSERT_EQ(v3_cpp_obj_query_interface(factory, v3_plugin_factory_2_iid, &factory2), V3_OK);
  v3_class_info_2 info{};
  ASSERT_EQ(v3_cpp_obj(factory2)->get_class_info_2(factory2, 0, &info), V3_OK);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "TavrelT510");
  EXPECT_EQ(info.class_flags, 2u);
  EXPECT_STREQ(info.sub_categories, "Fx|Dynamics");
  EXPECT_STREQ(info.vendor, "");
  EXPECT_STREQ(info.version, "1.0.0");
  EXPECT_STREQ(info.sdk_version, "VST 3.7.7");
  // Index 1 is past the only class, so the call fails.
  EXPECT_NE(v3_cpp_obj(factory2)->get_class_info_2(factory2, 1, &info), V3_OK);
  v3_cpp_obj_unref(factory2);

  v3_plugin_factory_3** factory3 = nullptr;
  ASSERT_EQ(v3_cpp_obj_query_interface(factory, v3_plugin_factory_3_iid, &factory3), V3_OK);
  v3_class_info_3 wide{};
  ASSERT_EQ(v3_cpp_obj(factory3)->get_class_info_utf16(factory3, 0, &wide), V3_OK);
  EXPECT_EQ(Utf16(wide.name, 64), "TavrelT510");
  EXPECT_EQ(Utf16(wide.version, 64), "1.0.0");
  EXPECT_EQ(Utf16(wide.sdk_version, 64), "VST 3.7.7");
  EXPECT_STREQ(wide.sub_categories, "Fx|Dynamics");
  // The UTF-16 class info must carry the same 16-byte class id as the narrow one.
  EXPECT_EQ(std::memcmp(wide.class_id, info.class_id, sizeof(v3_tuid)), 0);
  v3_cpp_obj_unref(factory3);
}

TEST(Vst3Factory, ClassIdEndsWithMakerAndPluginCodeInNonWindowsByteOrder)
{
  v3_plugin_factory** factory = TestModule().Factory();
  v3_class_info info{};
  ASSERT_EQ(v3_cpp_obj(factory)->get_class_info(factory, 0, &info), V3_OK);
  const std::array<uint8_t, 16> expected{0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                         0x54, 0x76, 0x6C, 0x72, 'T',  '5',  '1',  '0'};
  // All 16 bytes are compared at once, so a change in any byte, or in their order, fails the test.
  EXPECT_EQ(std::memcmp(info.class_id, expected.data(), expected.size()), 0);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "TavrelT510");
}

TEST(Vst3Factory, UnknownClassIdMakesNothing)
{
  v3_plugin_factory** factory = TestModule().Factory();
  v3_tuid other{};
  // A non-null sentinel, so the check below proves that create_instance writes null when it fails.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_NE(v3_cpp_obj(factory)->create_instance(factory, other, v3_component_iid, &object), V3_OK);
  EXPECT_EQ(object, nullptr);
}

TEST(Vst3Factory, InstanceIsOneReferenceCountedObjectBehindEveryInterface)
{
  v3_plugin_factory** factory = TestModule().Factory();
  v3_class_info info{};
  ASSERT_EQ(v3_cpp_obj(factory)->get_class_info(factory, 0, &info), V3_OK);
  void* object = nullptr;
  ASSERT_EQ(v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_audio_processor_iid, &object), V3_OK);
  auto** processor = static_cast<v3_audio_processor**>(object);

  v3_component** component = nullptr;
  v3_edit_controller** controller = nullptr;
  ASSERT_EQ(v3_cpp_obj_query_interface(processor, v3_component_iid, &component), V3_OK);
  ASSERT_EQ(v3_cpp_obj_query_interface(processor, v3_edit_controller_iid, &controller), V3_OK);
  void* unknown = reinterpret_cast<void*>(1);
  const v3_tuid otherIid{1, 2, 3};
  // An interface the object lacks gives V3_NO_INTERFACE and writes null over the preset sentinel.
  EXPECT_EQ(v3_cpp_obj_query_interface(component, otherIid, reinterpret_cast<void***>(&unknown)), V3_NO_INTERFACE);
  EXPECT_EQ(unknown, nullptr);

  // Component and controller are one object: no separate controller class.
  v3_tuid controllerClass{};
  // V3_NOT_IMPLEMENTED tells the host there is no separate controller class to create.
  EXPECT_EQ(v3_cpp_obj(component)->get_controller_class_id(component, controllerClass), V3_NOT_IMPLEMENTED);

  // create_instance gave one reference and each query_interface added one, three in all; the
  // releases leave 2, 1 and finally 0, which destroys the shared object.
  EXPECT_EQ(v3_cpp_obj_unref(controller), 2u);
  EXPECT_EQ(v3_cpp_obj_unref(component), 1u);
  EXPECT_EQ(v3_cpp_obj_unref(processor), 0u);
}

TEST(Vst3Factory, TwoInstancesAreIndependent)
{
  PluginInstance first;
  PluginInstance second;
  EXPECT_NE(first.component, second.component);
  const std::vector<uint8_t> defaultState = second.GetState();

  // Changes the first instance only; the second keeps its default of 1.0, and only the first one's
  // saved state changes.
  ASSERT_EQ(v3_cpp_obj(first.controller)->set_parameter_normalised(first.controller, 0, 0.25), V3_OK);
  EXPECT_DOUBLE_EQ(first.Normalized(0), 0.25);
  EXPECT_DOUBLE_EQ(second.Normalized(0), 1.0);
  EXPECT_NE(first.GetState(), defaultState);
  EXPECT_EQ(second.GetState(), defaultState);
}

} // namespace
} // namespace tavrel::test

/*
 * Builds what a VST3 factory reports to hosts: the factory record and three forms of the class
 * record. The version-2 class record is filled from the plug-in's constants. The version-3 record
 * copies it and widens its text to UTF-16, and the version-1 record copies its first fields. Each
 * accessor except ClassInfo keeps its record in a function-local static built on first call;
 * ClassInfo builds a fresh copy each time.
 */
#include "formats/vst3/Vst3ClassInfo.h"

#include "core/PluginConfig.h"
#include "iplug/vst3/Vst3Strings.h"

#include <cstring>

namespace tavrel::vst3 {

namespace {

constexpr uint32_t kClassIdWord1 = 0xF2AEE70D;
constexpr uint32_t kClassIdWord2 = 0x00DE4F4E;
// Matched against the class ID a host passes when it asks the factory for an instance.
constexpr v3_tuid kClassId = V3_ID(kClassIdWord1, kClassIdWord2, kMfrCode, kPluginCode);

constexpr int32_t kManyInstances = 0x7FFFFFFF;
constexpr const char* kCategory = "Audio Module Class";
constexpr const char* kSubCategories = "Fx|Dynamics";
constexpr const char* kSdkVersion = "VST 3.7.7";
constexpr const char* kVendorUrl = "https://tavrel.example";
constexpr const char* kVendorEmail = "support@tavrel.example";

using iplug::vst3::CopyToChars;
using iplug::vst3::CopyToUtf16;

v3_class_info_2 MakeClassInfo2()
{
  v3_class_info_2 info{};
  std::memcpy(info.class_id, kClassId, sizeof(v3_tuid));
  info.cardinality = kManyInstances;
  CopyToChars(kCategory, info.category, sizeof info.category);
  CopyToChars(kPluginName, info.name, sizeof info.name);
  info.class_flags = V3_SIMPLE_MODE;
  CopyToChars(kSubCategories, info.sub_categories, sizeof info.sub_categories);
  CopyToChars("", info.vendor, sizeof info.vendor);
  CopyToChars(kVersionText, info.version, sizeof info.version);
  CopyToChars(kSdkVersion, info.sdk_version, sizeof info.sdk_version);
  return info;
}

v3_class_info_3 MakeClassInfo3()
{
  // Reading ClassInfo2 here builds that record first if needed, so the two never differ in ID,
  // flags or categories.
  const v3_class_info_2& narrow = ClassInfo2();
  v3_class_info_3 info{};
  std::memcpy(info.class_id, narrow.class_id, sizeof(v3_tuid));
  info.cardinality = narrow.cardinality;
  std::memcpy(info.category, narrow.category, sizeof info.category);
  CopyToUtf16(narrow.name, info.name, 64);
  info.class_flags = narrow.class_flags;
  std::memcpy(info.sub_categories, narrow.sub_categories, sizeof info.sub_categories);
  CopyToUtf16(narrow.vendor, info.vendor, 64);
  CopyToUtf16(narrow.version, info.version, 64);
  CopyToUtf16(narrow.sdk_version, info.sdk_version, 64);
  return info;
}

v3_factory_info MakeFactoryInfo()
{
  v3_factory_info info{};
  CopyToChars(kMfrName, info.vendor, sizeof info.vendor);
  CopyToChars(kVendorUrl, info.url, sizeof info.url);
  CopyToChars(kVendorEmail, info.email, sizeof info.email);
  info.flags = iplug::vst3::kFactoryFlagUnicode;
  return info;
}

} // namespace

// Returns the constant itself, so every caller sees one object.
const v3_tuid& ClassId() { return kClassId; }

const v3_factory_info& FactoryInfo()
{
  static const v3_factory_info info = MakeFactoryInfo();
  return info;
}

const v3_class_info_2& ClassInfo2()
{
  static const v3_class_info_2 info = MakeClassInfo2();
  return info;
}

const v3_class_info_3& ClassInfo3()
{
  static const v3_class_info_3 info = MakeClassInfo3();
  return info;
}

v3_class_info ClassInfo()
{
  const v3_class_info_2& full = ClassInfo2();
  v3_class_info info{};
  // Only the fields a version-1 record has are copied; the rest of the full record is left out.
  std::memcpy(info.class_id, full.class_id, sizeof(v3_tuid));
  info.cardinality = full.cardinality;
  std::memcpy(info.category, full.category, sizeof info.category);
  std::memcpy(info.name, full.name, sizeof info.name);
  return info;
}

} // namespace tavrel::vst3

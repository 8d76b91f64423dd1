#pragma once
#include "iplug/vst3/Vst3Api.h"

namespace tavrel::vst3 {

// What the factory tells hosts about the maker and about the one class it
// makes, built once on first use.
const v3_factory_info& FactoryInfo();
const v3_class_info_2& ClassInfo2();
const v3_class_info_3& ClassInfo3();
v3_class_info ClassInfo();

// The class ID: two fixed words, the maker code and the plug-in code, in the
// byte order of the platform's VST3 builds.
const v3_tuid& ClassId();

} // namespace tavrel::vst3

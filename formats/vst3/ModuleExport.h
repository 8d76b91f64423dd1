#pragma once
// Functions a host finds by name. The Linux module lists them in exports.map,
// the Windows module in exports.def.
#define TAVREL_EXPORT extern "C" __attribute__((visibility("default")))

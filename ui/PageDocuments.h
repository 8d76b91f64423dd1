#pragma once
#include <string>

namespace tavrel {

class TavrelT510;

// The plug-in information document the page's About dialog and preset list
// read: compact JSON with its keys in sorted order.
std::string PluginInfoDocument(const TavrelT510& plugin);

// Sends the names of the last folder scan to the page as its preset list.
void SendUserPresetList(TavrelT510& plugin);

} // namespace tavrel

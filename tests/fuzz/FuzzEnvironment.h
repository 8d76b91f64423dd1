#pragma once
#include <string>

namespace tavrel::fuzz {

// A private settings folder for the run, so nothing the inputs make the
// plug-in write lands in the user's folder. Returns the folder.
const std::string& PrivateDataFolder();

} // namespace tavrel::fuzz

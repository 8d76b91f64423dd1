#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::wintest {

// The user's local application data folder, as the shell reports it.
std::wstring LocalAppDataFolder();
// Where the plug-in keeps its files: that folder and TavrelT510.
std::wstring SettingsFolderPath();

bool IsFolder(const std::wstring& path);
bool IsFile(const std::wstring& path);
std::vector<uint8_t> ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
// Deletes the files directly in the folder, then the folder.
void RemoveFolder(const std::wstring& path);

} // namespace tavrel::wintest

// Wide-character paths for the Windows file functions: the programs hold paths as UTF-8.
#pragma once

#include <string>

namespace harvalo {

std::wstring widePath(const std::string& utf8);
std::string utf8Path(const std::wstring& wide);

}  // namespace harvalo

// The environment of the process (see environment.h).
#include "environment.h"

#include <cstdlib>

#include "cp932.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace harvalo {

#ifdef _WIN32
namespace {
// wchar_t is 16 bits wide on Windows, so copying unit by unit keeps surrogate pairs whole.
std::wstring wide(const std::string& utf8) {
  const std::u16string text = fromUtf8(utf8);
  return std::wstring(text.begin(), text.end());
}
}  // namespace
#endif

std::string environmentVariable(const char* name) {
#ifdef _WIN32
  // The pointer leads into the C runtime's own environment, which a later set may change, so the
  // text is copied out before returning.
  const wchar_t* value = _wgetenv(wide(name).c_str());
  return value == nullptr ? std::string() : toUtf8(std::u16string(value, value + wcslen(value)));
#else
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
#endif
}

void setEnvironmentVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _wputenv_s(wide(name).c_str(), wide(value).c_str());
  SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());  // for CreateProcessW
#else
  // The 1 replaces a value that is already there; with 0 the old one would stay.
  setenv(name, value.c_str(), 1);
#endif
}

}  // namespace harvalo

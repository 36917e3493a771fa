// Message boxes of unattended runs (see message_log.h).
#include "message_log.h"

#include <cstdlib>

#include "cp932.h"
#include "failure.h"
#include "file.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace harvalo {

std::string environmentVariable(const char* name) {
#ifdef _WIN32
  const std::u16string wideName = fromUtf8(name);
  const std::wstring key(wideName.begin(), wideName.end());
  const wchar_t* value = _wgetenv(key.c_str());
  return value == nullptr ? std::string() : toUtf8(std::u16string(value, value + wcslen(value)));
#else
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
#endif
}

bool logMessageBox(const std::u16string& title, const std::u16string& text) {
  const std::string log = environmentVariable("HARVALO_MESSAGE_LOG");
  if (log.empty()) return false;
  std::u16string line = title + u"\t" + text;
  for (char16_t& c : line) {
    if (c == u'\r' || c == u'\n') c = u' ';
  }
  try {
    const std::string bytes = toUtf8(line + u"\n");
    File file;
    file.open(log, File::Mode::kReadWriteCreate);
    file.writeAt(file.identity().length, bytes.data(), bytes.size());
  } catch (const Failure&) {
    // An unattended run goes on whether or not its log can be written.
  }
  return true;
}

}  // namespace harvalo

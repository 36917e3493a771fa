// Message boxes of unattended runs (see message_log.h).
#include "message_log.h"

#include "cp932.h"
#include "environment.h"
#include "failure.h"
#include "file.h"

namespace harvalo {

bool logMessageBox(const std::u16string& title, const std::u16string& text, MessageIcon icon) {
  const std::string log = environmentVariable("HARVALO_MESSAGE_LOG");
  if (log.empty()) return false;
  std::u16string line = title + u"\t" + text;
  for (char16_t& c : line) {
    if (c == u'\r' || c == u'\n') c = u' ';
  }
  line += icon == MessageIcon::kError ? u"\terror" : u"\tinformation";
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

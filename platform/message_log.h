// Message boxes of unattended runs: when the environment variable HARVALO_MESSAGE_LOG names a
// file, a message box is not shown but appended to that file as one UTF-8 line (the title, a tab,
// the text with its line breaks as spaces, a tab, and its icon: "error" or "information"), and
// counts as dismissed. The tests of the real programs run them so.
#pragma once

#include <string>

#include "services.h"

namespace harvalo {

// Appends the box to the log and returns true when a log is named; false (nothing done) when not.
bool logMessageBox(const std::u16string& title, const std::u16string& text, MessageIcon icon);

}  // namespace harvalo

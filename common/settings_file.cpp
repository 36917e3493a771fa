// The settings file "mirusu.ini" (see settings_file.h and docs/formats.md).
#include "settings_file.h"

#include <cmath>

#include "cp932.h"
#include "file.h"
#include "formats.h"
#include "leading_number.h"
#include "text.h"
#include "text_file.h"

namespace harvalo {
namespace {

// The publisher's lines 4 to 6 and the filler of line 8; no program interprets them.
constexpr const char16_t* kPublisherPage = u"http://harvalo.example.jp/";
constexpr const char16_t* kPublisherPage2 = u"http://harvalo.example.jp/support/";
constexpr const char16_t* kContactMail = u"support@harvalo.example.jp";
constexpr const char16_t* kMediaFiller = u"harvalomediaselection";  // 21 lowercase letters

static_assert(std::char_traits<char16_t>::length(kMediaFiller) == kMediaFillerLength);

}  // namespace

// The order here is the line order of the file and must match the pointer table in fromLines;
// otherwise a read followed by a write would swap settings.
std::vector<std::u16string> CrawlerSettings::lines() const {
  return {downloadFolder, createdDate, sizeFloorKb, publisherPage, publisherPage2, contactMail, reserved, mediaLine};
}

CrawlerSettings CrawlerSettings::fromLines(const std::vector<std::u16string>& lines) {
  CrawlerSettings s;
  std::u16string* fields[] = {&s.downloadFolder, &s.createdDate, &s.sizeFloorKb, &s.publisherPage,
                              &s.publisherPage2, &s.contactMail, &s.reserved,    &s.mediaLine};
  // Stops at the shorter of the two counts: missing lines leave their fields empty, and lines past
  // the eighth are ignored.
  for (size_t i = 0; i < kSettingsLineCount && i < lines.size(); ++i) *fields[i] = lines[i];
  return s;
}

CrawlerSettings defaultSettings(const std::string& downloadFolder, const std::u16string& today) {
  CrawlerSettings s;
  s.downloadFolder = fromUtf8(downloadFolder);
  s.createdDate = today;
  s.sizeFloorKb = u"26";
  s.publisherPage = kPublisherPage;
  s.publisherPage2 = kPublisherPage2;
  s.contactMail = kContactMail;
  s.reserved = u"";
  // Without a digit the line ends in a letter, which mediaOptionOf reads as 0, the same as
  // kKeepAll.
  s.mediaLine = kMediaFiller;
  return s;
}

CrawlerSettings readSettings(const std::string& folder) {
  return CrawlerSettings::fromLines(readFirstLines(joinPath(folder, kSettingsFileName), kSettingsLineCount));
}

void writeSettings(const std::string& folder, const CrawlerSettings& settings) {
  writeLines(joinPath(folder, kSettingsFileName), settings.lines());
}

int mediaOptionOf(std::u16string_view text) {
  if (text.empty()) return 0;
  // The result may be any digit from 0 to 9, not just a MediaOption value; a trailing blank or
  // letter gives 0.
  return static_cast<int>(LeadingNumber(text.substr(text.size() - 1)));
}

bool todaysKindsOf(std::u16string_view line7) { return trimmedView(line7) == kTodaysKindsLine; }

// "26" gives 26000 bytes; text that does not start with a number gives 0.
double sizeFloorBytes(const CrawlerSettings& settings) { return LeadingNumber(settings.sizeFloorKb) * 1000.0; }

CrawlerSettings settingsForSave(const CrawlerSettings& current, std::u16string_view pathBox,
                                std::u16string_view sizeBox, std::optional<int> selectedOption,
                                bool todaysKinds) {
  std::vector<std::u16string> lines = current.lines();
  for (auto& line : lines) line = trimmed(line);
  CrawlerSettings s = CrawlerSettings::fromLines(lines);
  s.downloadFolder = trimmed(pathBox);
  s.sizeFloorKb = trimmed(sizeBox);
  s.reserved = todaysKinds ? kTodaysKindsLine : u"";
  if (selectedOption) {
    // The cut drops any earlier digit, so filler plus "1" with option 2 becomes filler plus "2". A
    // line shorter than the filler is kept whole and the digit still comes last, where
    // mediaOptionOf looks. The option must be 0 to 9 to give one digit character.
    s.mediaLine = s.mediaLine.substr(0, kMediaFillerLength) + static_cast<char16_t>(u'0' + *selectedOption);
  }
  return s;
}

}  // namespace harvalo

// The settings file "mirusu.ini": eight lines that carry the user's choices from the settings
// editor to the crawler. Only the editor writes it; the crawler only reads it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace harvalo {

enum MediaOption : int {
  kKeepAll = 0,
  kDropVideo = 1,
  kDropImage = 2,
};

struct CrawlerSettings {
  std::u16string downloadFolder;  // 1: folder that receives downloaded files
  std::u16string createdDate;     // 2: "MM-DD-YYYY" of the file's creation; not interpreted
  std::u16string sizeFloorKb;     // 3: size floor in kilobytes of 1000 bytes, as text
  std::u16string publisherPage;   // 4: informational
  std::u16string publisherPage2;  // 5: informational
  std::u16string contactMail;     // 6: informational
  std::u16string reserved;        // 7: kTodaysKindsLine when today's kinds are chosen, else empty
  std::u16string mediaLine;       // 8: 21-character filler, then the MediaOption digit

  std::vector<std::u16string> lines() const;
  static CrawlerSettings fromLines(const std::vector<std::u16string>& lines);
  bool operator==(const CrawlerSettings& other) const { return lines() == other.lines(); }
};

// The settings that the editor writes when it creates the file: the download folder it proposes (the
// program folder, or a folder of the user's own), today's date, "26", the publisher's lines, an
// empty line 7 and the filler without a digit.
CrawlerSettings defaultSettings(const std::string& downloadFolder, const std::u16string& today);

// The first eight lines of "mirusu.ini" in `folder`, untrimmed. Throws Failure(kFileNotFound) when
// the file cannot be opened and Failure(kInputPastEnd) when it holds fewer than eight lines.
CrawlerSettings readSettings(const std::string& folder);

// Replaces "mirusu.ini" in `folder` with the eight lines.
void writeSettings(const std::string& folder, const CrawlerSettings& settings);

// The LeadingNumber of the text's last character as a whole number; 0 for an empty text.
int mediaOptionOf(std::u16string_view text);

// Whether line 7 chooses today's kinds of video and image: it is kTodaysKindsLine, trimmed.
bool todaysKindsOf(std::u16string_view line7);

// LeadingNumber of line 3 times 1000: the size floor in bytes.
double sizeFloorBytes(const CrawlerSettings& settings);

// The settings as the editor saves them: every line of `current` trimmed, line 1 the path box,
// line 3 the (already corrected) size box, line 7 kTodaysKindsLine when today's kinds are chosen
// and empty when not, line 8 cut to its first 21 characters and followed by the digit of the
// selected option, or left alone when none is selected.
CrawlerSettings settingsForSave(const CrawlerSettings& current, std::u16string_view pathBox,
                                std::u16string_view sizeBox, std::optional<int> selectedOption,
                                bool todaysKinds);

}  // namespace harvalo

// Constants of the data files. docs/formats.md gives the byte grammar of every file, with a
// worked example; this header is the one place in the code that holds their names and sizes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace harvalo {

// File names, all in the program folder.
inline constexpr const char* kSettingsFileName = "mirusu.ini";
inline constexpr const char* kReservationFileName = "yoyaku.txt";
inline constexpr const char* kStoreFileName = "keyurl.dat";
inline constexpr const char* kWorkListFileName = "sswork.txt";
inline constexpr const char* kPageFileName = "geturl.txt";
// The store's lock file: it holds the name of the program that holds (or last held) the store, and
// the operating system's lock on it is what counts. It is used only when it is a plain file.
inline constexpr const char* kStoreLockFileName = "keyurl.lock";

// Program names, started from the program folder by one another.
inline constexpr const char* kCrawlerProgram = "Harvalo";
inline constexpr const char* kSettingsProgram = "環境設定";
inline constexpr const char* kSeedingProgram = "sinki";
inline constexpr const char* kOrganizerProgram = "seiri";
// The store checker, which is started by hand and holds the store's lock while it checks.
inline constexpr const char* kCheckerProgram = "harvalo-store-check";

// Every line of every text file ends with these two bytes, the last line included.
inline constexpr const char* kLineEnd = "\r\n";

// URL store record: mark (1), upper (6), lower (6), url (179) = 192 bytes, space-padded cp932.
inline constexpr size_t kRecordSize = 192;
inline constexpr size_t kMarkOffset = 0;
inline constexpr size_t kMarkWidth = 1;
inline constexpr size_t kUpperOffset = 1;
inline constexpr size_t kLowerOffset = 7;
inline constexpr size_t kLinkWidth = 6;
inline constexpr size_t kUrlOffset = 13;
inline constexpr size_t kUrlWidth = 179;
inline constexpr char kQueuedMark = '0';
inline constexpr char kVisitedMark = '1';
inline constexpr int32_t kMaxLinkValue = 999999;  // six decimal digits

// The crawler's insertion adds nothing while the store holds more records than this.
inline constexpr int32_t kStoreCap = 120000;
// A crawler start that finds more records than this hands the store to the organizer.
inline constexpr int32_t kOrganizerThreshold = 85000;

// Settings file: eight lines; reservation file: three lines.
inline constexpr size_t kSettingsLineCount = 8;
inline constexpr size_t kReservationLineCount = 3;
// Line 7 of the settings: this text, trimmed, when the user chose today's kinds of video and
// image; any other text (an empty line, as every older file has) means they were not chosen.
inline constexpr const char16_t* kTodaysKindsLine = u"kinds=today";
// Line 8 of the settings: a filler of this many characters, then the media option digit.
inline constexpr size_t kMediaFillerLength = 21;

// Rebuild filter (skipShort): shorter lines, and shorter address parts, are skipped.
inline constexpr size_t kShortLineLength = 6;
inline constexpr size_t kShortAddressLength = 12;

}  // namespace harvalo

// What the crawler's window says in its address box and message boxes.
#pragma once

namespace harvalo {

inline constexpr const char16_t* kIdleAddress = u"http://";
inline constexpr const char16_t* kQueueExhausted = u"調査完了です！！";
inline constexpr const char16_t* kStopRequested = u"end";
inline constexpr const char16_t* kCrawlerTitle = u"Harvalo";
inline constexpr const char16_t* kAlreadyRunning =
    u"Harvalo は既に動いています。\n同じフォルダーの Harvalo は一度に一つしか動かせません。";

}  // namespace harvalo

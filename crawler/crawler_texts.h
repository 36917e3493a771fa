// What the crawler's window says in its address box and message boxes.
#pragma once

#include <cstdint>
#include <string>

#include "formats.h"
#include "text.h"

namespace harvalo {

inline constexpr const char16_t* kIdleAddress = u"http://";
inline constexpr const char16_t* kQueueExhausted = u"調査完了です！！";
inline constexpr const char16_t* kStopRequested = u"end";
inline constexpr const char16_t* kCrawlerTitle = u"Harvalo";
// The stop button's caption once it is clicked, until the window closes.
inline constexpr const char16_t* kStoppingCaption = u"停止中…";
// The address box during a stop, while the page in hand's downloads finish (`left` of them, the
// one on its way included): short enough to show whole in the box.
inline std::u16string stopWaitWords(int64_t left) { return u"仕上げ中 あと" + decimalText(left) + u"件"; }
// The box's tip while a long download comes: how far (`received` of `announced` bytes; -1: the
// server did not say), and which file.
std::u16string downloadProgressTip(const std::u16string& link, int64_t received, int64_t announced);
// A run that ended with the queue exhausted and no page answered: every page asked was met by
// silence (no connection, or sites that are gone), or there was no page left to ask. `afresh`
// says how sinki is started here (data_folder.h, startingAfresh).
inline std::u16string noSiteReached(const std::u16string& afresh) {
  return u"どのサイトからも返事がなく、ページを一つも読めませんでした。\n"
         u"インターネットにつながっているか確かめてください。\n"
         u"調べたいページがあれば、環境設定でそのアドレスを予約してから Harvalo を起動してください。\n" +
         afresh + u"、組み込みのサイト一覧から始め直します（今までに調べたアドレスの記録は消えます）。";
}
// A run ended at a page's turn because no page can be fetched now: the page waits for the next
// start, and so does every queued address.
inline constexpr const char16_t* kNoNetwork =
    u"ネットワークにつながっていないため、調査を中断しました。\n"
    u"調べていたページは、アドレス帳に調べていないページとして残してあり、次の起動で続きから調べます。\n"
    u"インターネットにつながってから、もう一度 Harvalo を起動してください。";
inline constexpr const char16_t* kTrustFileUnreadable =
    u"証明書を確かめるためのファイル（環境変数 CURL_CA_BUNDLE か SSL_CERT_FILE が指すファイル）を"
    u"読めないため、調査を中断しました。\n"
    u"調べていたページは、アドレス帳に調べていないページとして残してあり、次の起動で続きから調べます。\n"
    u"そのファイルを元に戻すか、環境変数を直してから、もう一度 Harvalo を起動してください。";
// A run that reached no page, and met a server whose certificate is not trusted (`site`: its
// scheme and host).
inline std::u16string untrustedCertificate(const std::u16string& site, const std::u16string& afresh) {
  return u"「" + site + u"」の証明書が信頼できないため、このサイトのページを読みませんでした"
         u"（証明書の期限切れや、名前の違い、信頼されていない発行元など）。\n"
         u"ほかのサイトからも返事がなく、ページを一つも読めませんでした。\n"
         u"調べたいページがあれば、環境設定でそのアドレスを予約してから Harvalo を起動してください。\n" +
         afresh + u"、組み込みのサイト一覧から始め直します（今までに調べたアドレスの記録は消えます）。";
}
// The download folder could not take a file during the run (`reason`: what is wrong with it, and
// what to do): the run has ended, and the page waits for the next start.
inline std::u16string downloadFolderFailed(const std::u16string& reason) {
  return u"ダウンロードフォルダーにファイルを保存できないため、調査を中断しました。\n" + reason +
         u"\n調べていたページは、アドレス帳に調べていないページとして残してあり、次の起動でもう一度調べます"
         u"（保存できたファイルは、同じ日なら同じ名前で見つかり、二度は保存しません）。";
}
inline std::u16string nothingLeftToSurvey(const std::u16string& afresh) {
  return u"調べるページが残っていません。\n"
         u"調べたいページがあれば、環境設定でそのアドレスを予約してから Harvalo を起動してください。\n" +
         afresh + u"、組み込みのサイト一覧から始め直します（今までに調べたアドレスの記録は消えます）。";
}
// Said at the first start, before the settings editor opens.
inline constexpr const char16_t* kFirstStart =
    u"はじめての起動です。続けて「環境設定」の画面を開きます。\n"
    u"集めたファイルを保存するダウンロードフォルダーを選び、残すファイルの大きさと種類を決めて、"
    u"「設定保存して閉じる」を押してください。最初のアドレス帳も作られます。\n"
    u"そのあと Harvalo をもう一度起動すると、調査が始まります。";
inline constexpr const char16_t* kAlreadyRunning =
    u"Harvalo は既に動いています。\n同じフォルダーの Harvalo は一度に一つしか動かせません。";

// What a crawler started while another program holds the store says, by the name the holder wrote
// into the lock file.
inline std::u16string storeHeldMessage(const std::string& holder) {
  if (holder == kCrawlerProgram) return kAlreadyRunning;
  if (holder == kOrganizerProgram) {
    return u"seiri（データの整理）がアドレス帳を整理しています。\n"
           u"整理が終わると、seiri が Harvalo を起動します。";
  }
  if (holder == kSeedingProgram) {
    return u"sinki（初起動）がアドレス帳を作っています。\n"
           u"数秒で終わるので、それから Harvalo を起動してください。";
  }
  if (holder == kCheckerProgram) {
    return u"harvalo-store-check がアドレス帳を調べています。\n"
           u"それが終わってから Harvalo を起動してください。";
  }
  return u"ほかのプログラムがアドレス帳を使っています。\n"
         u"それが終わってから Harvalo を起動してください。";
}

}  // namespace harvalo

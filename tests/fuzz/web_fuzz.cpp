// What today's web sends, as any server may send it: a page's bytes read in the encoding they tell,
// a stylesheet, JSON-LD, an address a page writes. No crash; an address formed once is formed
// again into itself, holds only ASCII and compares as itself; the name of a file there stays inside
// the download folder and fits every file system.
#include <cstdint>
#include <string>

#include "cp932.h"
#include "css_reader.h"
#include "download_name.h"
#include "link_resolution.h"
#include "page_encoding.h"
#include "readable_name.h"
#include "scripted_platform.h"
#include "structured_data.h"
#include "web_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace harvalo;
  if (size == 0) return 0;
  static const char* const kTypes[] = {"", "text/html; charset=shift_jis", "text/html; charset=\"euc-jp\"",
                                       "text/html;charset=utf-16be", "text/css; charset=iso-2022-jp"};
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const PageText page = readPageText(bytes, kTypes[data[0] % 5], data[0] % 2 == 1);
  ScriptedPlatform events;
  readStylesheet(decodeStylesheet(bytes, kTypes[data[0] % 5], page.encoding), events);
  readStructuredData(page.text);

  // The page's first line as an address it writes, on a Shift_JIS page and a UTF-8 one.
  const std::u16string_view line = std::u16string_view(page.text).substr(0, page.text.find(u'\n'));
  for (TextEncoding encoding : {TextEncoding::kShiftJis, TextEncoding::kUtf8, page.encoding}) {
    const std::optional<std::u16string> absolute = resolveLink(u"http://h.example/d/p.html", line);
    if (!absolute) continue;
    const std::optional<std::string> formed = formAddress(*absolute, encoding);
    if (!formed) continue;
    for (char c : *formed) {
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) __builtin_trap();
    }
    if (formGivenAddress(fromUtf8(*formed)) != formed) __builtin_trap();
    if (comparedForm(comparedForm(*formed)) != comparedForm(*formed)) __builtin_trap();
    for (std::u16string_view suffix : {u"", u".png"}) {
      const std::optional<std::u16string> name = readableFileName(fromUtf8(*formed), encoding, suffix, u"01-23-2004", 7);
      if (!name) continue;
      if (name->find_first_of(u"/\\\0", 0, 3) != std::u16string::npos || !fitsEveryFileSystem(*name)) __builtin_trap();
    }
  }
  return 0;
}

// A page's encoding found as a browser finds it: a byte-order mark, the answer's charset, a <meta>
// within the first 1024 bytes, valid UTF-8, else Shift_JIS; and the page's text read in it.
#include "page_encoding.h"

#include <gtest/gtest.h>

#include "cp932.h"

namespace harvalo {
namespace {

// "写真" in Shift_JIS and in UTF-8.
const std::string kSjis = "\x8E\xCA\x90\x5E";
const std::string kUtf8 = "\xE5\x86\x99\xE7\x9C\x9F";

TEST(PageEncodingTest, TheOrderOfTheSniffing) {
  const std::string padding(1100, ' ');
  struct Case {
    const char* what;
    std::string body;
    std::string contentType;
    bool cut;
    TextEncoding encoding;
  } cases[] = {
      {"a byte-order mark over the header", "\xEF\xBB\xBF" + kUtf8, "text/html; charset=Shift_JIS", false,
       TextEncoding::kUtf8},
      {"UTF-16LE by its mark", "\xFF\xFE<\0", "", false, TextEncoding::kUtf16Le},
      {"UTF-16BE by its mark", "\xFE\xFF\0<", "", false, TextEncoding::kUtf16Be},
      {"the header over a <meta>", "<meta charset=utf-8>" + kSjis, "text/html; charset=\"x-sjis\"", false,
       TextEncoding::kShiftJis},
      {"a header of no label", "<meta charset=euc-jp>", "text/html; charset=bogus", false, TextEncoding::kEucJp},
      {"<meta charset>", "<!DOCTYPE html><html><head><meta charset=\"Shift_JIS\">" + kSjis, "text/html", false,
       TextEncoding::kShiftJis},
      {"http-equiv", "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=EUC-JP'>", "", false,
       TextEncoding::kEucJp},
      {"a content without the pragma is no charset", "<meta content=\"text/html; charset=euc-jp\">" + kUtf8, "", false,
       TextEncoding::kUtf8},
      {"charset after a comment", "<!-- <meta charset=euc-jp> --><meta charset=iso-2022-jp>", "", false,
       TextEncoding::kIso2022Jp},
      {"inside another tag's attribute it is none", "<div title=\"<meta charset=euc-jp>\">" + kUtf8, "", false,
       TextEncoding::kUtf8},
      {"a <meta> inside the first 1024 bytes", padding.substr(0, 1000) + "<meta charset=euc-jp>", "", false,
       TextEncoding::kEucJp},
      {"a <meta> across byte 1024", padding.substr(0, 1010) + "<meta charset=euc-jp>", "", false,
       TextEncoding::kUtf8},
      {"a <meta> after byte 1024", padding + "<meta charset=euc-jp>", "", false, TextEncoding::kUtf8},
      {"a <meta> naming UTF-16 means UTF-8", "<meta charset=utf-16le>" + kSjis, "", false, TextEncoding::kUtf8},
      {"x-user-defined means windows-1252", "<meta charset=x-user-defined>", "", false, TextEncoding::kWindows1252},
      {"valid UTF-8 without a label", "<p>" + kUtf8, "text/html", false, TextEncoding::kUtf8},
      {"ASCII", "<p>plain", "", false, TextEncoding::kUtf8},
      {"a UTF-8 body cut inside a character", "<p>" + kUtf8 + "\xE7\x9C", "", true, TextEncoding::kUtf8},
      {"the same body whole is no UTF-8", "<p>" + kUtf8 + "\xE7\x9C", "", false, TextEncoding::kShiftJis},
      {"Shift_JIS without a label", "<p>" + kSjis, "", false, TextEncoding::kShiftJis},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodingName(sniffPageEncoding(c.body, c.contentType, c.cut).encoding), encodingName(c.encoding)) << c.what;
  }
}

TEST(PageEncodingTest, TheCharsetOfAContentType) {
  struct Case {
    std::string_view contentType;
    std::optional<TextEncoding> encoding;
  } cases[] = {
      {"text/html; charset=UTF-8", TextEncoding::kUtf8},
      {"text/html;charset=\"Shift_JIS\"", TextEncoding::kShiftJis},
      {"text/css; foo=bar; CHARSET = euc-jp", std::nullopt},  // no spaces around "=" in a parameter
      {"text/css; foo=bar; CHARSET=euc-jp", TextEncoding::kEucJp},
      {"text/html; charset=", std::nullopt},
      {"text/html", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(charsetOfContentType(c.contentType), c.encoding) << c.contentType;
}

TEST(PageEncodingTest, ThePageReadInItsEncoding) {
  struct Case {
    std::string body;
    std::string contentType;
    bool cut;
    std::u16string text;
  } cases[] = {
      {"\xEF\xBB\xBF<p>" + kUtf8, "", false, u"<p>写真"},  // the mark is taken off
      {"<p>" + kUtf8 + "\xE7\x9C", "", true, u"<p>写真"},  // half a character at the cut is none
      // Shift_JIS is Windows-31J: "~" and "\" are themselves, 〜 and ① as Windows reads them.
      {"<meta charset=shift_jis>~\\\x81\x60\x87\x40", "", false, u"<meta charset=shift_jis>~\\～①"},
      {"<p>\xBC\xCC\xBF\xBF", "text/html; charset=euc-jp", false, u"<p>写真"},
      {"<p>\x1B$B<L??\x1B(B", "text/html; charset=iso-2022-jp", false, u"<p>写真"},
      {std::string("\xFF\xFE<\0p\0>\0\x99\x51", 10), "", false, u"<p>写"},
      // Line ends as the tokenizer reads them: CR LF and a lone CR are LF.
      {"a\r\nb\rc\n\r\n", "", false, u"a\nb\nc\n\n"},
  };
  for (const Case& c : cases) {
    const PageText page = readPageText(c.body, c.contentType, c.cut);
    EXPECT_EQ(toUtf8(page.text), toUtf8(c.text)) << c.contentType;
  }
}

TEST(PageEncodingTest, Utf8Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"\xC3\xA9", true},
      {"\xF0\x9F\x8C\xB8", true},
      {"\xC0\xAF", false},           // an overlong form
      {"\xED\xA0\x80", false},       // a surrogate
      {"\xF4\x90\x80\x80", false},   // past U+10FFFF
      {"\x80", false},               // a continuation alone
      {"\xE5\x86", false},           // cut short (not at the limit)
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes, false), c.valid);
  EXPECT_TRUE(isValidUtf8("\xE5\x86", true));
  EXPECT_FALSE(isValidUtf8("\xE5\x86x", true));  // only at the very end
}

}  // namespace
}  // namespace harvalo

// Host names to ASCII through libidn2 (see idna.h).
#include <idn2.h>

#include <cstdlib>

#include "cp932.h"
#include "idna.h"

namespace harvalo {

std::optional<std::string> domainToAscii(std::u16string_view domain) {
  const std::string utf8 = toUtf8(domain);
  char* out = nullptr;
  if (idn2_to_ascii_8z(utf8.c_str(), &out, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT) != IDN2_OK) return std::nullopt;
  std::string ascii(out);
  idn2_free(out);
  for (char& c : ascii) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return ascii;
}

}  // namespace harvalo

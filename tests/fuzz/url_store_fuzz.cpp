// The URL store opened on arbitrary bytes: every operation the programs use ends without a crash,
// a hang or a sanitizer report, and a store that the checker found whole stays whole after
// insertions.
#include <cstdint>
#include <string>

#include "failure.h"
#include "fuzz_folder.h"
#include "services.h"
#include "store_check.h"
#include "url_store.h"

namespace {
struct NoEvents : harvalo::EventPump {
  void yieldEvents() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace harvalo;
  const std::string folder = fuzz::fuzzFolder();
  const std::string path = folder + "/keyurl.dat";
  fuzz::writeFile(path, data, size);
  const bool wholeBefore = checkStore(path).whole();
  try {
    NoEvents events;
    UrlStore store;
    store.openStore(folder);
    store.repairLastInsertion();
    int32_t cursor = store.findQueueCursor();
    // Addresses made of the input's own bytes meet the stored ones in the descent.
    for (size_t at = 0; at + 16 <= size && at < 16 * 8; at += 16) {
      std::u16string address = u"http://";
      for (size_t i = at; i < at + 16; ++i) address += static_cast<char16_t>(0x20 + data[i] % 0x5F);
      store.insertUrl(address, cursor, events);
    }
    for (int taken = 0; cursor != 0 && taken < 50; ++taken) store.takeNextUrl(cursor);
    store.closeStore();
  } catch (const Failure&) {
    return 0;  // a store too damaged to read is reported, not a crash
  }
  if (wholeBefore && !checkStore(path).whole()) __builtin_trap();
  return 0;
}

// The store rebuild (see store_rebuild.h).
#include "store_rebuild.h"

#include "cp932.h"
#include "file.h"
#include "formats.h"
#include "services.h"
#include "text_file.h"
#include "url_store.h"

namespace harvalo {

void rebuildStore(const std::string& folder, const RebuildOptions& options, EventPump& events) {
  const std::string storePath = joinPath(folder, kStoreFileName);
  const std::string newStorePath = storePath + ".new";
  LineReader workList(joinPath(folder, kWorkListFileName));
  UrlStore store;
  {
    File empty;
    empty.open(newStorePath, File::Mode::kWriteTruncate);
  }
  store.openFile(newStorePath);
  store.holdWrites();  // nothing reads the new store before it is committed whole
  try {
    std::function<void()> eachStep;
    if (options.pumpEvents) eachStep = [&events] { events.yieldEvents(); };
    std::string bytes;
    for (;;) {
      if (options.pumpEvents) events.yieldEvents();
      if (!workList.next(bytes)) break;
      if (bytes.empty()) continue;
      std::u16string line = fromCp932(bytes);
      if (options.skipShort && line.size() < kShortLineLength) continue;
      std::u16string_view mark = std::u16string_view(line).substr(0, 1);
      std::u16string_view address = std::u16string_view(line).substr(1);
      if (options.skipShort && address.size() < kShortAddressLength) continue;
      store.insertUrl(address, mark, eachStep, options.afterAppend);
    }
    store.writeOut();
    store.closeStore();
    commitFile(newStorePath, storePath);
  } catch (...) {
    store.closeStore();
    try {
      removeFile(newStorePath);
    } catch (...) {
    }
    throw;
  }
}

}  // namespace harvalo

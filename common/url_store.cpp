// The URL store (see url_store.h and docs/formats.md).
#include "url_store.h"

#include <algorithm>
#include <cstring>

#include "cp932.h"
#include "failure.h"
#include "formats.h"
#include "services.h"
#include "text.h"

namespace harvalo {

// An address as the store holds it: trimmed, encoded, cut to the url field on a character
// boundary, and trimmed again. Addresses are compared in this stored form, so an address longer
// than the field is found equal to its stored record.
struct UrlStore::SearchKey {
  std::string bytes;
  std::u16string text;
  bool ascii = true;

  explicit SearchKey(std::u16string_view address)
      : SearchKey(std::string(trimmedBytes(toCp932Cut(trimmedView(address), kUrlWidth)))) {}

  // The key of a stored record, from its trimmed url bytes.
  explicit SearchKey(std::string storedBytes) : bytes(std::move(storedBytes)), text(fromCp932(bytes)) {
    for (char c : bytes) {
      if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
  }

  // Negative when the stored address sorts before the key, 0 when equal, positive after.
  // Texts compare by their UTF-16 code units, which for cp932 text are the Unicode code values;
  // for ASCII the bytes give the same order.
  int compareStored(std::string_view stored) const {
    bool storedAscii = true;
    for (char c : stored) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        storedAscii = false;
        break;
      }
    }
    if (ascii && storedAscii) {
      size_t n = stored.size() < bytes.size() ? stored.size() : bytes.size();
      int c = std::memcmp(stored.data(), bytes.data(), n);
      if (c != 0) return c;
      return stored.size() < bytes.size() ? -1 : (stored.size() > bytes.size() ? 1 : 0);
    }
    return fromCp932(stored).compare(text);
  }
};

void UrlStore::openStore(const std::string& folder) { openFile(joinPath(folder, kStoreFileName)); }

namespace {
constexpr int32_t kBlockRecords = 256;  // 48 KiB read at once where a long store is read in order

// Where record `number` begins in the file.
int64_t offsetOf(int32_t number) { return static_cast<int64_t>(number - 1) * static_cast<int64_t>(kRecordSize); }
}  // namespace

void UrlStore::openFile(const std::string& path, bool readOnly) {
  file_.open(path, readOnly ? File::Mode::kRead : File::Mode::kReadWriteCreate);
  File::Identity identity = file_.identity();
  fileRecords_ = identity.length / static_cast<int64_t>(kRecordSize);
  int32_t count = fileRecords_ > kMaxLinkValue ? kMaxLinkValue : static_cast<int32_t>(fileRecords_);
  bool unchanged = path == path_ && identity.sameFile(identity_) && count == count_;
  if (!unchanged) dropCopy();
  blockFirst_ = 0;
  path_ = path;
  identity_ = identity;
  count_ = count;
  holding_ = false;
  heldFrom_ = 0;
}

void UrlStore::holdWrites() {
  if (!copyLoaded_ && count_ <= copyRecordLimit_) loadCopy();
  holding_ = copyLoaded_;
}

void UrlStore::writeOut() {
  if (!holding_) return;
  holding_ = false;
  if (heldFrom_ == 0) return;
  const int32_t from = heldFrom_;
  heldFrom_ = 0;
  const size_t at = static_cast<size_t>(from - 1) * kRecordSize;
  file_.writeAt(offsetOf(from), copy_.data() + at, copy_.size() - at);
}

void UrlStore::dropCopy() const {
  copy_.clear();
  copy_.shrink_to_fit();
  copyLoaded_ = false;
  forgetPlaces();
}

void UrlStore::forgetPlaces() const {
  index_.reset();
  indexTried_ = false;
  ++generation_;
}

StoreIndex* UrlStore::index() const {
  if (!index_ && !indexTried_ && count_ > 0) {
    recordBytes(1);  // the copy, loaded when the store is short enough for one
    if (copyLoaded_) index_ = StoreIndex::build(copy_, count_);
    indexTried_ = true;
  }
  return index_.get();
}

size_t UrlStore::indexBytes() const { return index_ ? index_->bytesHeld() : 0; }

void UrlStore::loadCopy() const {
  std::string bytes(static_cast<size_t>(count_) * kRecordSize, '\0');
  size_t n = file_.readAt(0, bytes.data(), bytes.size());
  if (n != bytes.size()) throw Failure(kInputPastEnd, "read " + path_, path_);
  copy_ = std::move(bytes);
  copyLoaded_ = true;
}

void UrlStore::loadBlock(int32_t number) const {
  const int32_t first = (number - 1) / kBlockRecords * kBlockRecords + 1;
  const int32_t records = std::min(kBlockRecords, count_ - first + 1);
  block_.resize(static_cast<size_t>(records) * kRecordSize);
  blockFirst_ = 0;
  size_t n = file_.readAt(offsetOf(first), block_.data(), block_.size());
  if (n != block_.size()) throw Failure(kInputPastEnd, "read " + path_, path_);
  blockFirst_ = first;
  blockRecords_ = records;
}

const char* UrlStore::recordBytes(int32_t number) const {
  if (!file_.isOpen()) throw Failure(kBadFileNameOrNumber, "read from " + path_ + ", which is not open", path_);
  if (number < 1 || number > count_) {
    throw Failure(kBadRecordNumber, "read record " + std::to_string(number) + " of " + path_, path_);
  }
  if (!copyLoaded_ && count_ <= copyRecordLimit_) loadCopy();
  if (copyLoaded_) return copy_.data() + static_cast<size_t>(number - 1) * kRecordSize;

  // A store too long to hold: a block where it is read in order (the first read, or a record
  // next to the block on either side), the one record elsewhere (a descent).
  const bool inBlock = blockFirst_ != 0 && number >= blockFirst_ && number < blockFirst_ + blockRecords_;
  if (!inBlock) {
    const bool next = blockFirst_ == 0 || number == blockFirst_ + blockRecords_ || number == blockFirst_ - 1;
    if (!next) {
      if (file_.readAt(offsetOf(number), single_.data(), kRecordSize) != kRecordSize) {
        throw Failure(kInputPastEnd, "read " + path_, path_);
      }
      return single_.data();
    }
    loadBlock(number);
  }
  return block_.data() + static_cast<size_t>(number - blockFirst_) * kRecordSize;
}

void UrlStore::closeStore() {
  file_.close();
  holding_ = false;
  heldFrom_ = 0;
}

UrlRecord UrlStore::readRecord(int32_t number) const {
  UrlRecord record;
  std::memcpy(record.bytes.data(), recordBytes(number), kRecordSize);
  return record;
}

void UrlStore::writeRecord(int32_t number, const UrlRecord& record) {
  if (number < 1 || number > count_ + 1) {
    throw Failure(kBadRecordNumber, "write record " + std::to_string(number) + " of " + path_, path_);
  }
  // A store that would outgrow the copy writes what it held and writes through from here on.
  if (holding_ && number == count_ + 1 && number > copyRecordLimit_) writeOut();
  if (holding_) {
    if (heldFrom_ == 0 || number < heldFrom_) heldFrom_ = number;
  } else if (number == count_ + 1) {
    // An append that cannot be written whole (a full disk) leaves no part of a record: the file is
    // cut back to its whole records before the failure goes on.
    try {
      file_.writeAt(offsetOf(number), record.bytes.data(), kRecordSize);
    } catch (const Failure&) {
      try {
        file_.truncate(offsetOf(number));
      } catch (const Failure&) {
      }
      throw;
    }
  } else {
    file_.writeAt(offsetOf(number), record.bytes.data(), kRecordSize);
  }
  size_t at = static_cast<size_t>(number - 1) * kRecordSize;
  // A write that changes a link or an address otherwise than an insertion does leaves the index
  // and the places looked up behind; marks change nothing of them. (Checked before the copy
  // takes the new bytes.)
  if (!inserting_ && number <= count_ && copyLoaded_ &&
      std::memcmp(copy_.data() + at + kUpperOffset, record.bytes.data() + kUpperOffset, kRecordSize - kUpperOffset) != 0) {
    forgetPlaces();
  } else if (!inserting_ && number <= count_ && !copyLoaded_) {
    ++generation_;
  }
  if (number == count_ + 1) {
    ++count_;
    if (fileRecords_ < count_) fileRecords_ = count_;
    if (copyLoaded_ && count_ > copyRecordLimit_) dropCopy();
    if (copyLoaded_) copy_.append(record.bytes.data(), kRecordSize);
    blockFirst_ = 0;
  } else if (copyLoaded_) {
    copy_.replace(at, kRecordSize, record.bytes.data(), kRecordSize);
  } else if (blockFirst_ != 0 && number >= blockFirst_ && number < blockFirst_ + blockRecords_) {
    block_.replace(static_cast<size_t>(number - blockFirst_) * kRecordSize, kRecordSize, record.bytes.data(),
                   kRecordSize);
  }
}

int32_t UrlStore::findQueueCursor() const {
  for (int32_t n = 1; n <= count_; ++n) {
    if (recordBytes(n)[kMarkOffset] == kQueuedMark) return n;
  }
  return 0;
}

std::u16string UrlStore::takeNextUrl(int32_t& cursor) {
  UrlRecord record = readRecord(cursor);
  std::u16string url = record.trimmedUrl();
  record.setMarkByte(kVisitedMark);
  writeRecord(cursor, record);
  ++cursor;
  if (count_ < cursor) cursor = 0;
  return url;
}

char UrlStore::markOf(int32_t record) const { return readRecord(record).markByte(); }

void UrlStore::requeue(int32_t record, char mark) {
  UrlRecord stored = readRecord(record);
  if (stored.markByte() == mark) return;
  stored.setMarkByte(mark);
  writeRecord(record, stored);
}

int32_t UrlStore::validLink(int32_t link, int32_t from) const {
  // A link must point forward to an existing record; anything else (a damaged field included)
  // ends the descent.
  if (link <= from || link > count_) return 0;
  return link;
}

UrlStore::Descent UrlStore::descend(const SearchKey& key, const std::function<void()>& eachStep,
                                    int32_t stopAt) const {
  Descent descent;
  int32_t i = 1;
  for (;;) {
    // Records are compared where they lie in the in-memory copy.
    const char* bytes = recordBytes(i);
    int order = key.compareStored(trimmedBytes(std::string_view(bytes + kUrlOffset, kUrlWidth)));
    if (order == 0) {
      descent.found = true;
      return descent;
    }
    if (eachStep) eachStep();
    bool upperSide = order < 0;
    int32_t next = validLink(linkFieldValue(std::string_view(bytes + (upperSide ? kUpperOffset : kLowerOffset), kLinkWidth)), i);
    if (next == 0 || next == stopAt) {
      descent.found = next != 0;
      descent.parent = i;
      descent.upperSide = upperSide;
      return descent;
    }
    i = next;
  }
}

UrlStore::Place UrlStore::place(const SearchKey& key, const std::function<void()>& eachStep) const {
  Place p;
  p.generation = generation_;
  if (StoreIndex* x = index()) {
    if (const std::optional<StoreIndex::Place> found = x->locate({key.bytes, key.ascii, key.text})) {
      p.found = found->found;
      p.record = found->record;
      p.upperSide = found->upperSide;
      return p;
    }
    forgetPlaces();  // the index and the links disagree: the store searches the literal way
    indexTried_ = true;
    p.generation = generation_;
  }
  const Descent descent = descend(key, eachStep, 0);
  p.found = descent.found;
  p.record = descent.parent;
  p.upperSide = descent.upperSide;
  return p;
}

UrlStore::Place UrlStore::locate(std::u16string_view address) const {
  if (count_ == 0) return Place{false, 0, false, generation_};
  return place(SearchKey(address), nullptr);
}

bool UrlStore::stillHolds(const Place& known) const {
  if (known.generation != generation_ || count_ == 0) return false;
  if (known.found) return true;
  if (known.record < 1 || known.record > count_) return false;
  // Appends hang new records below the leaves only: the place holds while its link is still 0.
  const char* bytes = recordBytes(known.record);
  return validLink(linkFieldValue(std::string_view(bytes + (known.upperSide ? kUpperOffset : kLowerOffset), kLinkWidth)),
                   known.record) == 0;
}

int32_t UrlStore::insert(std::u16string_view address, std::u16string_view mark,
                         const std::function<void()>& eachStep, const Place* known) {
  std::u16string_view url = trimmedView(address);
  if (count_ == 0) {
    writeRecord(1, UrlRecord::make(mark, 0, 0, url));
    forgetPlaces();  // a tree of one record: its index is built when first needed
    return 1;
  }
  const Place p = known != nullptr && stillHolds(*known) ? *known : place(SearchKey(address), eachStep);
  if (p.found) return 0;
  int32_t n = count_ + 1;
  if (n > kMaxLinkValue) throw Failure(kOverflow, "record " + std::to_string(n) + " of " + path_, path_);
  struct Inserting {
    bool& flag;
    explicit Inserting(bool& f) : flag(f) { flag = true; }
    ~Inserting() { flag = false; }
  } inserting(inserting_);
  writeRecord(n, UrlRecord::make(mark, 0, 0, url));
  linkNewRecord(p.record, p.upperSide, n);
  if (index_) index_->add(n);
  return n;
}

void UrlStore::linkNewRecord(int32_t parentNumber, bool upperSide, int32_t n) {
  // The new record is written first, then the link to it: a crash between the two leaves an
  // unlinked last record, never a link to a record that is not there. Every insertion and the
  // mending of a cut one link through here.
  UrlRecord parent = readRecord(parentNumber);
  if (upperSide) {
    parent.setUpperLink(n);
  } else {
    parent.setLowerLink(n);
  }
  writeRecord(parentNumber, parent);
}

int32_t UrlStore::insertUrl(std::u16string_view address, int32_t& queueCursor, EventPump& events, const Place* known) {
  // The window's events are processed twice before the store is touched. Every write goes to the
  // file at once, so the store needs no closing and reopening to be safe on disk between two
  // insertions; it stays open (a reopen per link was the dearest part of a crawl).
  events.yieldEvents();
  events.yieldEvents();
  if (!file_.isOpen()) throw Failure(kBadFileNameOrNumber, "insert into " + path_ + ", which is not open", path_);
  if (count_ > kStoreCap) return 0;
  int32_t added = insert(address, u"0", nullptr, known);
  if (added != 0 && queueCursor == 0) queueCursor = added;
  return added;
}

void UrlStore::insertUrl(std::u16string_view address, std::u16string_view mark,
                         const std::function<void()>& eachStep, const std::function<void()>& afterAppend) {
  int32_t added = insert(address, mark, eachStep, nullptr);
  if (added > 1 && afterAppend) afterAppend();
}

bool UrlStore::cutPartialRecord() {
  const File::Identity now = file_.identity();
  const int64_t whole = now.length / static_cast<int64_t>(kRecordSize) * static_cast<int64_t>(kRecordSize);
  if (now.length == whole || now.length / static_cast<int64_t>(kRecordSize) > kMaxLinkValue) return false;
  file_.truncate(whole);
  identity_ = file_.identity();
  return true;
}

bool UrlStore::repairLastInsertion() {
  if (count_ < 2) return false;
  UrlRecord last = readRecord(count_);
  SearchKey key(std::string(last.trimmedUrlBytes()));
  Descent descent = descend(key, nullptr, count_);
  if (descent.found) return false;  // linked, or its address is stored in an earlier record
  linkNewRecord(descent.parent, descent.upperSide, count_);  // a link outside an insertion: the index goes
  return true;
}

}  // namespace harvalo

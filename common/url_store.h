// The URL store "keyurl.dat": the suite's memory of every address it has met, a file of 192-byte
// records (url_record.h) without a header. The records form two structures at once:
//  - a binary search tree keyed by the trimmed address, rooted at record 1, whose links are record
//    numbers; it is never balanced, so its shape follows the order of insertion;
//  - in record order, the crawl queue: new addresses are appended, `mark` tells visited from
//    queued, and the queue cursor (held by the crawler, not stored) names the next record to visit.
// Invariants: records are only appended; a record's link changes once, from 0 to the number of a
// record appended later, so every link points to a higher record number than its own. An insertion
// appends the new record before it links it, so a crash between the two writes leaves at worst a
// last record that no link reaches (repairLastInsertion mends it). A record's mark goes from
// queued to visited when its address is taken, before its page is fetched (a crash never fetches
// one page for ever); it goes back only when the run ends at that page for a failure that is not
// the page's own (no network, a download folder that takes no file): requeue writes the mark the
// record had before the take back, one whole record, so a crash still leaves a whole store and at
// worst one page fetched twice.
//
// A damaged store never hangs or crashes an operation: a length that is not a multiple of 192
// counts the whole records only, and the next append overwrites the fragment (an append that fails
// half-way cuts its own, and the crawler's start cuts any: cutPartialRecord); a link that does not
// point forward to an existing record ends a descent as if it were 0, and an insertion there
// replaces it. Every write is one whole record at a record boundary.
//
// The file is the truth: every write goes to it at once (a store built under a new name may hold
// its writes until it is complete: holdWrites). Reads are served from a copy of the
// records that the store keeps in memory, loaded whole on the first read and written through on
// every write, so a descent costs no system call per level. Opening the store again keeps the
// copy only when the file is still the same file of the same length; a store replaced by a
// rebuild is read anew.
//
// An insertion finds its place through an index of the tree's order kept beside the copy
// (store_index.h: O(log n) per address whatever the tree's shape, the same records written as the
// descent writes); it is built from the copy when first needed, kept by the insertions, and
// dropped with the copy or by any other write that changes a link or an address. A store whose
// links form no search tree in order, or one too long for the copy, is searched by the descent.
//
// Memory stays bounded whatever the file's length. The copy is kept only for stores of up to
// kCopyRecordLimit records, twice the most the suite ever writes; a longer (damaged) store is read
// a block of records at a time where it is read in order, a record at a time elsewhere. A link
// holds at most 999999, so records past that one can never be part of the tree: a longer file
// counts as a store of 999999 records (the store checker names the rest).
//
// Operations report file failures by throwing Failure (file.h); they decide nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "file.h"
#include "store_index.h"
#include "url_record.h"

namespace harvalo {

class EventPump;

class UrlStore {
 public:
  // The longest store kept in memory whole.
  static constexpr int32_t kCopyRecordLimit = 262144;

  UrlStore() = default;
  // A store that keeps no more than `copyRecordLimit` records in memory (tests use a small one).
  explicit UrlStore(int32_t copyRecordLimit) : copyRecordLimit_(copyRecordLimit) {}

  // Opens "keyurl.dat" in `folder` for record access; creates an empty file when there is none.
  void openStore(const std::string& folder);
  // Opens a store file by its path (the rebuild builds a new store under another name). Read
  // only: the file must exist and every write fails.
  void openFile(const std::string& path, bool readOnly = false);
  // Closes the file; writes still held (holdWrites) are not written.
  void closeStore();
  bool isOpen() const { return file_.isOpen(); }

  // For a store being built in a new file that nothing reads before it is complete (the rebuild's):
  // from now on the writes change the copy only, and writeOut() writes them to the file in one
  // go, instead of a system call for every record and every link. A store that grows too long
  // for the copy writes everything held and goes on writing through. Ends with closeStore, or with
  // the next open.
  void holdWrites();
  // Writes what is held to the file; the writes go through at once again. A failure part-way
  // leaves the file unfinished: the caller discards it.
  void writeOut();
  const std::string& path() const { return path_; }

  // The number of whole records (file length divided by 192), at most 999999.
  int32_t recordCount() const { return count_; }
  // The whole records of the file, past 999999 included.
  int64_t fileRecordCount() const { return fileRecords_; }
  // Record `number` (1 to recordCount) as stored. Throws Failure(kBadRecordNumber) outside.
  UrlRecord readRecord(int32_t number) const;
  // Writes record `number` (1 to recordCount + 1; the latter appends).
  void writeRecord(int32_t number, const UrlRecord& record);

  // The number of the first record whose mark is exactly "0"; 0 when there is none.
  int32_t findQueueCursor() const;

  // The crawler's take: the trimmed address of the record at `cursor` (not 0), which is marked
  // visited and written back; the cursor advances, to 0 past the last record.
  std::u16string takeNextUrl(int32_t& cursor);
  // The mark of `record` as stored ("0" queued, "1" visited, or what a rebuild wrote).
  char markOf(int32_t record) const;
  // A record taken in this run waits for the next start again: its mark as it was before the
  // take (`mark`, from markOf), written back in place with its links and address unchanged.
  void requeue(int32_t record, char mark);

  // Where an insertion of the address (trimmed, in its stored form) would find it, or put it: one
  // look, which an insertion may take again while it still holds.
  struct Place {
    bool found = false;      // stored already, in `record`
    int32_t record = 0;      // else the record whose link the insertion sets
    bool upperSide = false;  // that link: upper or lower
    uint64_t generation = 0; // the store as it was looked at
  };
  Place locate(std::u16string_view address) const;
  // Whether the address (trimmed, in its stored form) is stored: what an insertion would find.
  bool contains(std::u16string_view address) const { return count_ != 0 && locate(address).found; }

  // The crawler's insertion: processes events twice, then, unless the store holds more than 120000
  // records, stores the trimmed address with mark "0" when it is not yet stored. An append sets a
  // queue cursor of 0 to the new record. Returns the new record's number, or 0 when it stored none.
  // `known`, when given, is a locate() of the same address: it is taken again when it still holds
  // (an address found stays found; a place stays the place while its link is still 0: records
  // are appended as leaves only), else the address is looked up anew.
  int32_t insertUrl(std::u16string_view address, int32_t& queueCursor, EventPump& events, const Place* known = nullptr);

  // The rebuild's insertion: stores the trimmed address with `mark` when it is not yet stored.
  // `eachStep` (may be empty) runs in every step of a descent after the record read there was
  // found to hold another address (an insertion through the index takes no steps); `afterAppend`
  // runs after an append to a store that was not empty. No size cap.
  void insertUrl(std::u16string_view address, std::u16string_view mark, const std::function<void()>& eachStep,
                 const std::function<void()>& afterAppend);

  // The bytes that the index of the store's order holds beside the copy (0 without one), for the
  // benchmarks.
  size_t indexBytes() const;

  // Mends an insertion that a crash cut between its two writes: when the last record's address
  // is not reached by a descent from the root, links it where that descent ends. Returns true when
  // it wrote a link.
  bool repairLastInsertion();
  // Cuts bytes past the last whole record (what an append that failed half-way, or a crash, left),
  // unless the file is longer than a store can be (then the checker names it). True when it cut.
  bool cutPartialRecord();

 private:
  struct SearchKey;
  struct Descent {
    bool found = false;
    int32_t parent = 0;
    bool upperSide = false;
  };

  Descent descend(const SearchKey& key, const std::function<void()>& eachStep, int32_t stopAt) const;
  // Where `key` goes: by the index when the store has one, else by the descent.
  Place place(const SearchKey& key, const std::function<void()>& eachStep) const;
  // Whether `known` still gives the place of its address.
  bool stillHolds(const Place& known) const;
  // Inserts; returns the new record's number, or 0 when the address was already stored.
  int32_t insert(std::u16string_view address, std::u16string_view mark, const std::function<void()>& eachStep,
                 const Place* known);
  // The index of the copy, built when first needed; null without one (no copy, or no search tree).
  StoreIndex* index() const;
  // The index and every place looked up before no longer hold.
  void forgetPlaces() const;
  int32_t validLink(int32_t link, int32_t from) const;
  // Links record `n`, the last one, at `parent`'s link on `upperSide`: the second write of an
  // insertion.
  void linkNewRecord(int32_t parent, bool upperSide, int32_t n);

  // Record `number`'s 192 bytes, valid until the next read or write.
  const char* recordBytes(int32_t number) const;
  void loadCopy() const;
  void dropCopy() const;
  void loadBlock(int32_t number) const;

  int32_t copyRecordLimit_ = kCopyRecordLimit;
  File file_;
  std::string path_;
  int32_t count_ = 0;
  int64_t fileRecords_ = 0;
  File::Identity identity_;
  // The in-memory copy of records 1 to count_ (empty until loaded).
  mutable std::string copy_;
  mutable bool copyLoaded_ = false;
  // Without the copy: records blockFirst_ to blockFirst_ + blockRecords_ - 1 (none when
  // blockFirst_ is 0), and the last record read on its own.
  mutable std::string block_;
  mutable int32_t blockFirst_ = 0;
  mutable int32_t blockRecords_ = 0;
  mutable std::array<char, kRecordSize> single_{};
  // The index of the copy's tree (null until built, or when the store has none), and whether it
  // was tried since the copy or the tree last changed otherwise than by an insertion.
  mutable std::unique_ptr<StoreIndex> index_;
  mutable bool indexTried_ = false;
  // Changes whenever a place looked up may no longer hold (the store read anew, a link or an
  // address changed otherwise than by an insertion).
  mutable uint64_t generation_ = 1;
  bool inserting_ = false;  // the writes of an insertion are under way
  bool holding_ = false;    // writes go to the copy only (holdWrites)
  int32_t heldFrom_ = 0;    // the first record changed since, 0 when none
};

}  // namespace harvalo

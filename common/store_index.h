// The order of the URL store's search tree, held in memory beside the store's copy of its records
// (url_store.h), so that an insertion finds its place in O(log n) however the tree is shaped: the
// store is never balanced, and addresses that arrive sorted (dated paths, numbered pages) make it a
// list, where a descent reads every record.
//
// The index holds the records a descent from record 1 can reach, ordered by their keys as the
// store compares them (each key located in the copy once, already trimmed). The place of a new
// address is the one the descent would find: in a binary search tree its in-order predecessor and
// successor are next to each other on the path to it, one the other's ancestor, so
//  - when the predecessor (the greatest key below it) has no upper link, the new address hangs on
//    that upper link (the successor, if any, is above the predecessor);
//  - otherwise it hangs on the lower link of the successor (the least key above it), which the
//    predecessor's upper subtree leads down to and which then has no lower link.
// Only the way the parent is found changes: the records written, their fields and their order are
// byte for byte those of the descent. A store whose links do not form such a tree (a record
// reached twice, an in-order walk that is not strictly ascending) gets no index: the store then
// searches by the literal descent, as a damaged store always was.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace harvalo {

class StoreIndex {
 public:
  // An address in the form the store compares it in: its stored bytes (trimmed, cut to the url
  // field) and, when they are not all ASCII, their text decoded from cp932.
  struct Key {
    std::string_view bytes;
    bool ascii = true;
    std::u16string_view text;
  };
  // Where an address goes: stored in `record`, or to be linked on `upperSide` of `record`.
  struct Place {
    bool found = false;
    int32_t record = 0;
    bool upperSide = false;
  };

  // The index of the records 1 to `count` held in `copy` (192 bytes each; the store's copy, which
  // outlives the index and may grow as records are appended), or null when their links do not
  // form a search tree in order.
  static std::unique_ptr<StoreIndex> build(const std::string& copy, int32_t count);

  // Where `key` goes; nothing when the index and the links disagree (the caller searches the
  // literal way, and drops the index).
  std::optional<Place> locate(const Key& key) const;
  // Record `n`, appended and linked at its place, joins the index.
  void add(int32_t n);

  // The bytes the index holds beyond the copy, for the benchmarks.
  size_t bytesHeld() const;

 private:
  struct Order {
    using is_transparent = void;
    const StoreIndex* index;
    bool operator()(int32_t a, int32_t b) const { return index->compare(index->keyOf(a), index->keyOf(b)) < 0; }
    bool operator()(int32_t a, const Key& k) const { return index->compare(index->keyOf(a), k) < 0; }
    bool operator()(const Key& k, int32_t a) const { return index->compare(k, index->keyOf(a)) < 0; }
  };

  explicit StoreIndex(const std::string& copy) : copy_(copy), order_(Order{this}) {}

  // Notes where record `n`'s key lies in the copy (and its text when it is not ASCII).
  void note(int32_t n);
  Key keyOf(int32_t n) const;
  // Negative when `a` sorts before `b`, as the store compares stored addresses.
  int compare(const Key& a, const Key& b) const;
  // A link of record `n` as a descent takes it: forward to an existing record, else 0.
  int32_t link(int32_t n, bool upper) const;

  const std::string& copy_;
  int32_t count_ = 0;
  std::vector<uint8_t> start_;   // by record: where its key begins in the url field
  std::vector<uint8_t> length_;  // and its length
  std::vector<bool> ascii_;
  std::unordered_map<int32_t, std::u16string> texts_;  // the keys that are not all ASCII, decoded
  std::set<int32_t, Order> order_;
};

}  // namespace harvalo

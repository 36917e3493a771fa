// The order of the URL store's search tree (see store_index.h).
#include "store_index.h"

#include <cstring>

#include "cp932.h"
#include "formats.h"
#include "url_record.h"

namespace harvalo {

std::unique_ptr<StoreIndex> StoreIndex::build(const std::string& copy, int32_t count) {
  std::unique_ptr<StoreIndex> index(new StoreIndex(copy));
  StoreIndex& x = *index;
  x.count_ = count;
  x.start_.assign(static_cast<size_t>(count) + 1, 0);
  x.length_.assign(static_cast<size_t>(count) + 1, 0);
  x.ascii_.assign(static_cast<size_t>(count) + 1, true);
  if (count == 0) return index;
  // The records a descent can reach, in order: a walk from record 1 by the links as a descent
  // takes them, lower subtree, record, upper subtree, without recursion.
  std::vector<bool> reached(static_cast<size_t>(count) + 1, false);
  std::vector<int32_t> path;
  std::vector<int32_t> inOrder;
  int32_t node = 1;
  while (node != 0 || !path.empty()) {
    while (node != 0) {
      if (reached[static_cast<size_t>(node)]) return nullptr;  // two links to one record
      reached[static_cast<size_t>(node)] = true;
      x.note(node);
      path.push_back(node);
      node = x.link(node, false);
    }
    node = path.back();
    path.pop_back();
    if (!inOrder.empty() && x.compare(x.keyOf(inOrder.back()), x.keyOf(node)) >= 0) return nullptr;  // out of order
    inOrder.push_back(node);
    node = x.link(node, true);
  }
  for (int32_t n : inOrder) x.order_.insert(x.order_.end(), n);
  return index;
}

void StoreIndex::note(int32_t n) {
  const char* url = copy_.data() + static_cast<size_t>(n - 1) * kRecordSize + kUrlOffset;
  size_t from = 0, to = kUrlWidth;
  while (from < to && url[from] == ' ') ++from;
  while (to > from && url[to - 1] == ' ') --to;
  start_[static_cast<size_t>(n)] = static_cast<uint8_t>(from);
  length_[static_cast<size_t>(n)] = static_cast<uint8_t>(to - from);
  bool ascii = true;
  for (size_t i = from; i < to; ++i) ascii = ascii && static_cast<unsigned char>(url[i]) < 0x80;
  ascii_[static_cast<size_t>(n)] = ascii;
  if (!ascii) texts_[n] = fromCp932(std::string_view(url + from, to - from));
}

StoreIndex::Key StoreIndex::keyOf(int32_t n) const {
  const size_t i = static_cast<size_t>(n);
  Key key;
  key.bytes = std::string_view(copy_.data() + static_cast<size_t>(n - 1) * kRecordSize + kUrlOffset + start_[i], length_[i]);
  key.ascii = ascii_[i];
  if (!key.ascii) key.text = texts_.at(n);
  return key;
}

int StoreIndex::compare(const Key& a, const Key& b) const {
  // As the store compares: by UTF-16 code units of the decoded text, which for ASCII the bytes give.
  if (a.ascii && b.ascii) {
    const size_t n = a.bytes.size() < b.bytes.size() ? a.bytes.size() : b.bytes.size();
    const int c = std::memcmp(a.bytes.data(), b.bytes.data(), n);
    if (c != 0) return c;
    return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size() ? 1 : 0;
  }
  const auto unit = [](const Key& k, size_t i) -> char16_t {
    return k.ascii ? static_cast<char16_t>(static_cast<unsigned char>(k.bytes[i])) : k.text[i];
  };
  const size_t na = a.ascii ? a.bytes.size() : a.text.size(), nb = b.ascii ? b.bytes.size() : b.text.size();
  for (size_t i = 0; i < na && i < nb; ++i) {
    const char16_t x = unit(a, i), y = unit(b, i);
    if (x != y) return x < y ? -1 : 1;
  }
  return na < nb ? -1 : na > nb ? 1 : 0;
}

int32_t StoreIndex::link(int32_t n, bool upper) const {
  const char* field = copy_.data() + static_cast<size_t>(n - 1) * kRecordSize + (upper ? kUpperOffset : kLowerOffset);
  const int32_t value = linkFieldValue(std::string_view(field, kLinkWidth));
  return value > n && value <= count_ ? value : 0;
}

std::optional<StoreIndex::Place> StoreIndex::locate(const Key& key) const {
  if (order_.empty()) return std::nullopt;
  const auto after = order_.lower_bound(key);
  if (after != order_.end() && compare(key, keyOf(*after)) == 0) return Place{true, *after, false};
  if (after != order_.begin()) {
    const int32_t predecessor = *std::prev(after);
    if (link(predecessor, true) == 0) return Place{false, predecessor, true};
  }
  if (after != order_.end() && link(*after, false) == 0) return Place{false, *after, false};
  return std::nullopt;  // not a search tree after all
}

void StoreIndex::add(int32_t n) {
  count_ = n;
  start_.resize(static_cast<size_t>(n) + 1, 0);
  length_.resize(static_cast<size_t>(n) + 1, 0);
  ascii_.resize(static_cast<size_t>(n) + 1, true);
  note(n);
  order_.insert(n);
}

size_t StoreIndex::bytesHeld() const {
  // A node of the ordered set: its value and three links and a colour, as the standard library
  // allocates it (with the allocator's own word).
  constexpr size_t kNode = sizeof(int32_t) + 3 * sizeof(void*) + sizeof(int) + sizeof(void*);
  size_t texts = 0;
  for (const auto& [n, text] : texts_) texts += sizeof(n) + text.capacity() * sizeof(char16_t) + 4 * sizeof(void*);
  return order_.size() * kNode + start_.capacity() + length_.capacity() + ascii_.capacity() / 8 + texts;
}

}  // namespace harvalo

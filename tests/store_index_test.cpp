// The store's index against the literal descent: a model of the store written here as the search
// tree's rules say (one record read per level, from record 1), and the store, which finds its
// places through the index, must leave the same bytes for any order of addresses (random, sorted,
// reversed, nearly sorted; addresses that differ in case, in blanks around them, past the field's
// width, in cp932), in the crawler's form and the rebuild's, and on damaged stores, where the index
// stands aside.
#include "store_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <unordered_map>

#include "cp932.h"
#include "scripted_platform.h"
#include "temp_folder.h"
#include "text.h"
#include "url_store.h"

namespace harvalo {
namespace {

using testing::TempFolder;

// An address in the form the store compares it in: trimmed, encoded, cut to the field, decoded.
std::u16string storedForm(std::u16string_view address) {
  return fromCp932(UrlRecord::make(u"0", 0, 0, trimmedView(address)).trimmedUrlBytes());
}

// The rank of each stored form a test inserts, in the order of their UTF-16 units (one sort).
using Ranks = std::unordered_map<std::u16string, int32_t>;

Ranks ranksOf(const std::vector<std::u16string>& list) {
  std::vector<std::u16string> forms;
  for (const std::u16string& a : list) forms.push_back(storedForm(a));
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  Ranks ranks;
  for (size_t i = 0; i < forms.size(); ++i) ranks.emplace(forms[i], static_cast<int32_t>(i));
  return ranks;
}

// The store as the rules define it, in memory: a descent from record 1 per insertion, one record
// read per level, comparing the stored forms by their UTF-16 units. Given the ranks of every
// address it will meet, a step compares two ranks instead of two texts, so that the hundred
// thousand sorted addresses of a list-shaped tree (five billion steps) take seconds.
class LiteralStore {
 public:
  explicit LiteralStore(std::string bytes = {}, const Ranks* ranks = nullptr)
      : bytes_(std::move(bytes)), ranks_(ranks) {
    for (int32_t n = 1; n <= count(); ++n) note(record(n));
  }
  const std::string& bytes() const { return bytes_; }
  int32_t count() const { return static_cast<int32_t>(bytes_.size() / kRecordSize); }

  // Returns the new record's number, or 0 when the address was stored already.
  int32_t insert(std::u16string_view address, std::u16string_view mark) {
    const UrlRecord made = UrlRecord::make(mark, 0, 0, trimmedView(address));
    const std::u16string key = fromCp932(made.trimmedUrlBytes());
    const int32_t rank = ranks_ != nullptr ? ranks_->at(key) : 0;
    if (count() == 0) return append(made);
    int32_t i = 1;
    for (;;) {
      const Node& node = nodes_[static_cast<size_t>(i - 1)];
      const int order = ranks_ != nullptr ? (node.rank < rank ? -1 : node.rank > rank ? 1 : 0)
                                          : keys_[static_cast<size_t>(i - 1)].compare(key);
      if (order == 0) return 0;
      const bool upper = order < 0;
      const int32_t link = upper ? node.upper : node.lower;
      if (link > i && link <= count()) {
        i = link;
        continue;
      }
      const int32_t n = append(made);
      UrlRecord parent = record(i);
      if (upper) {
        parent.setUpperLink(n);
        nodes_[static_cast<size_t>(i - 1)].upper = n;
      } else {
        parent.setLowerLink(n);
        nodes_[static_cast<size_t>(i - 1)].lower = n;
      }
      std::memcpy(&bytes_[static_cast<size_t>(i - 1) * kRecordSize], parent.bytes.data(), kRecordSize);
      return n;
    }
  }

 private:
  struct Node {
    int32_t rank, upper, lower;
  };
  UrlRecord record(int32_t n) const {
    UrlRecord r;
    std::memcpy(r.bytes.data(), bytes_.data() + static_cast<size_t>(n - 1) * kRecordSize, kRecordSize);
    return r;
  }
  // A record's key and links as a step reads them (its key decoded once).
  void note(const UrlRecord& r) {
    const std::u16string key = fromCp932(r.trimmedUrlBytes());
    nodes_.push_back({ranks_ != nullptr ? ranks_->at(key) : 0, r.upperLink(), r.lowerLink()});
    if (ranks_ == nullptr) keys_.push_back(key);
  }
  int32_t append(const UrlRecord& r) {
    bytes_.append(r.bytes.data(), kRecordSize);
    note(r);
    return count();
  }
  std::string bytes_;
  const Ranks* ranks_;
  std::vector<Node> nodes_;            // by record
  std::vector<std::u16string> keys_;  // by record, decoded (without ranks)
};

// Addresses of every kind the store meets, in an order.
enum class Order { kRandom, kSorted, kReversed, kNearlySorted };

std::vector<std::u16string> addresses(size_t n, Order order, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::u16string> out;
  for (size_t i = 0; i < n; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "/blog/2024/%02zu/%02zu/post%06zu.html", i / 3000 % 12 + 1, i / 100 % 28 + 1, i);
    std::u16string a = u"http://site" + decimalText(static_cast<long long>(random() % 3)) + u".example" + asciiText(path);
    switch (random() % 20) {
      case 0: a += u"?q=写真"; break;                                  // cp932 characters
      case 1: a = u"  " + a + u"   "; break;                           // blanks around it
      case 2: a[7] = static_cast<char16_t>(a[7] - 32); break;          // a capital
      case 3: a += std::u16string(200, u'x'); break;                   // longer than the field
      case 4: a += std::u16string(100, u'あ'); break;                  // cut inside the field's width
      case 5: a = out.empty() ? a : out[random() % out.size()]; break;  // met again
      default: break;
    }
    out.push_back(std::move(a));
  }
  if (order == Order::kRandom) std::shuffle(out.begin(), out.end(), random);
  if (order != Order::kRandom) std::sort(out.begin(), out.end());
  if (order == Order::kReversed) std::reverse(out.begin(), out.end());
  if (order == Order::kNearlySorted) {
    for (size_t k = 0; k < n / 50; ++k) std::swap(out[random() % n], out[random() % n]);
  }
  return out;
}

struct Case {
  const char* what;
  Order order;
  size_t n;
};

constexpr Case kCases[] = {
    {"random", Order::kRandom, 100000},
    {"sorted", Order::kSorted, 100000},
    {"reversed", Order::kReversed, 100000},
    {"nearly sorted", Order::kNearlySorted, 100000},
};

TEST(StoreIndexTest, TheIndexLeavesTheBytesOfTheDescentInTheRebuildsForm) {
  for (const Case& c : kCases) {
    TempFolder folder;
    UrlStore store;
    store.openStore(folder.path());
    const std::vector<std::u16string> list = addresses(c.n, c.order, 7);
    const Ranks ranks = ranksOf(list);
    LiteralStore literal({}, &ranks);
    long steps = 0;  // of a descent: none, the index finds every place
    for (size_t i = 0; i < list.size(); ++i) {
      const std::u16string mark = i % 3 == 0 ? u"1" : u"0";
      store.insertUrl(list[i], mark, [&steps] { ++steps; }, nullptr);
      literal.insert(list[i], mark);
    }
    store.closeStore();
    EXPECT_EQ(steps, 0) << c.what;
    EXPECT_EQ(store.recordCount(), literal.count()) << c.what;
    EXPECT_TRUE(folder.read("keyurl.dat") == literal.bytes()) << c.what;
  }
}

TEST(StoreIndexTest, TheIndexLeavesTheBytesOfTheDescentInTheCrawlersForm) {
  for (const Case& c : kCases) {
    if (c.order == Order::kReversed) continue;  // the rebuild's test has it
    TempFolder folder;
    UrlStore store;
    store.openStore(folder.path());
    ScriptedPlatform events;
    int32_t cursor = 0;
    const std::vector<std::u16string> list = addresses(c.n, c.order, 11);
    const Ranks ranks = ranksOf(list);
    LiteralStore literal({}, &ranks);
    for (const std::u16string& a : list) {
      // A look made ahead (as the crawl plans a page's insertions) is taken again while it holds.
      const UrlStore::Place planned = store.locate(a);
      EXPECT_EQ(store.insertUrl(a, cursor, events, &planned), literal.insert(a, u"0")) << c.what;
    }
    store.closeStore();
    EXPECT_TRUE(folder.read("keyurl.dat") == literal.bytes()) << c.what;
  }
}

TEST(StoreIndexTest, ALookMadeBeforeOtherAppendsIsTakenOnlyWhileItHolds) {
  TempFolder folder;
  UrlStore store;
  store.openStore(folder.path());
  LiteralStore literal;
  ScriptedPlatform events;
  int32_t cursor = 0;
  for (const char16_t* a : {u"m", u"c", u"x"}) {
    store.insertUrl(a, cursor, events);
    literal.insert(a, u"0");
  }
  // Looks made together, then insertions one after another: "d" and "e" both looked for a place
  // under "c"; once "d" is there, the look for "e" no longer holds and is made again.
  const UrlStore::Place d = store.locate(u"d"), e = store.locate(u"e"), c = store.locate(u"c");
  EXPECT_FALSE(d.found);
  EXPECT_EQ(d.record, e.record);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(store.insertUrl(u"d", cursor, events, &d), literal.insert(u"d", u"0"));
  EXPECT_EQ(store.insertUrl(u"e", cursor, events, &e), literal.insert(u"e", u"0"));
  EXPECT_EQ(store.insertUrl(u"c", cursor, events, &c), 0);
  // A look of another store (reopened after a rebuild replaced it) never holds.
  UrlRecord record = store.readRecord(2);
  record.setUpperLink(0);
  store.writeRecord(2, record);  // a link changed otherwise than by an insertion
  EXPECT_NE(store.locate(u"zz").generation, d.generation);
  store.closeStore();
}

// Damaged stores: the index stands aside, and the store leaves the bytes of the descent.
TEST(StoreIndexTest, DamagedStoresAreSearchedByTheDescent) {
  auto grown = [](std::initializer_list<const char16_t*> list) {
    LiteralStore s;
    for (const char16_t* a : list) s.insert(a, u"0");
    return s.bytes();
  };
  const std::string base = grown({u"http://m/", u"http://c/", u"http://x/", u"http://a/", u"http://e/", u"http://z/"});
  auto withRecord = [&base](int32_t n, const std::function<void(UrlRecord&)>& change) {
    std::string bytes = base;
    UrlRecord r;
    std::memcpy(r.bytes.data(), bytes.data() + static_cast<size_t>(n - 1) * kRecordSize, kRecordSize);
    change(r);
    std::memcpy(&bytes[static_cast<size_t>(n - 1) * kRecordSize], r.bytes.data(), kRecordSize);
    return bytes;
  };
  // A link that a descent takes as none (cut, back, past the end, not a number) leaves a tree the
  // index holds as the descent sees it; a record reached twice or keys out of order leave none,
  // and the store searches by the descent.
  struct Damage {
    const char* what;
    std::string bytes;
    bool byDescent;
  } damages[] = {
      {"a link cut", withRecord(2, [](UrlRecord& r) { r.setLowerLink(0); }), false},
      {"a link pointing back", withRecord(3, [](UrlRecord& r) { r.setLowerLink(1); }), false},
      {"two links to one record", withRecord(3, [](UrlRecord& r) { r.setLowerLink(5); }), true},
      {"a key out of order", withRecord(5, [](UrlRecord& r) { r = UrlRecord::make(u"0", 0, 0, u"http://y/"); }), true},
      {"a link past the last record", withRecord(6, [](UrlRecord& r) { r.setUpperLink(99); }), false},
      {"a damaged link field", withRecord(1, [](UrlRecord& r) { std::memcpy(r.bytes.data() + 1, "9e99  ", 6); }), false},
      {"an unlinked last record", base + std::string(UrlRecord::make(u"0", 0, 0, u"http://q/").bytes.data(), kRecordSize),
       false},
  };
  for (const Damage& d : damages) {
    TempFolder folder;
    folder.write("keyurl.dat", d.bytes);
    UrlStore store;
    store.openStore(folder.path());
    LiteralStore expected(d.bytes);
    long steps = 0;
    for (const char16_t* a : {u"http://b/", u"http://d/", u"http://y/", u"http://q/", u"http://n/", u"http://e/"}) {
      store.insertUrl(a, u"1", [&steps] { ++steps; }, nullptr);
      expected.insert(a, u"1");
    }
    store.closeStore();
    EXPECT_TRUE(folder.read("keyurl.dat") == expected.bytes()) << d.what;
    EXPECT_EQ(steps > 0, d.byDescent) << d.what;
  }
}

// What the index holds beyond the store's copy of its records stays small.
TEST(StoreIndexTest, TheIndexHoldsLittleBeyondTheCopy) {
  std::string copy;
  LiteralStore literal;
  for (const std::u16string& a : addresses(20000, Order::kRandom, 3)) literal.insert(a, u"0");
  copy = literal.bytes();
  const std::unique_ptr<StoreIndex> index = StoreIndex::build(copy, literal.count());
  ASSERT_NE(index, nullptr);
  EXPECT_LT(index->bytesHeld(), static_cast<size_t>(literal.count()) * 64);
}

}  // namespace
}  // namespace harvalo

// A number that names one kind of thing (a record of the store, a page of the crawl, a transfer),
// as a type of its own: a record number can never be passed where a page number or a transfer is
// meant. 0 names nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>

namespace harvalo {

template <typename Tag, typename Number>
class TypedId {
 public:
  constexpr TypedId() = default;
  constexpr explicit TypedId(Number value) : value_(value) {}

  constexpr Number value() const { return value_; }
  // Names something (is not 0).
  constexpr explicit operator bool() const { return value_ != 0; }

  // The next, in the order of the numbers.
  constexpr TypedId next() const { return TypedId(static_cast<Number>(value_ + 1)); }

  friend constexpr bool operator==(TypedId a, TypedId b) { return a.value_ == b.value_; }
  friend constexpr bool operator!=(TypedId a, TypedId b) { return a.value_ != b.value_; }
  friend constexpr bool operator<(TypedId a, TypedId b) { return a.value_ < b.value_; }
  friend constexpr bool operator<=(TypedId a, TypedId b) { return a.value_ <= b.value_; }
  friend constexpr bool operator>(TypedId a, TypedId b) { return a.value_ > b.value_; }
  friend constexpr bool operator>=(TypedId a, TypedId b) { return a.value_ >= b.value_; }
  friend std::ostream& operator<<(std::ostream& out, TypedId id) { return out << id.value_; }

 private:
  Number value_ = 0;
};

}  // namespace harvalo

template <typename Tag, typename Number>
struct std::hash<harvalo::TypedId<Tag, Number>> {
  size_t operator()(harvalo::TypedId<Tag, Number> id) const { return std::hash<Number>()(id.value()); }
};

// LeadingNumber reads every number of the data files and windows; the table holds the examples
// users meet (size boxes, link fields) and the blank and exponent rules.
#include "leading_number.h"

#include <gtest/gtest.h>

#include "cp932.h"

namespace harvalo {
namespace {

struct Case {
  const char* text;
  double value;
};

TEST(LeadingNumberTest, ReadsTheNumberAtTheStart) {
  const Case cases[] = {
      {"26", 26},       {"12abc", 12},   {"150.5", 150.5}, {"1 50", 150},  {"abc", 0},     {"", 0},
      {"9.5", 9.5},     {"30kb", 30},    {"  42  ", 42},   {"\t7\n", 7},   {"-3", -3},     {"+4", 4},
      {"- 5", -5},      {"1.2.3", 1.2},  {".5", 0.5},      {"5.", 5},      {".", 0},       {"-", 0},
      {"+-5", 0},       {"1e3", 1000},   {"1E+2x", 100},   {"2e", 2},      {"2e+", 2},     {"1 2 3 ", 123},
      {"12    ", 12},   {"0     ", 0},   {"x12", 0},       {"1,000", 1},   {"e5", 0},      {"\r5", 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(LeadingNumber(fromUtf8(c.text)), c.value) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(LeadingNumber(std::string_view(c.text)), c.value) << '"' << c.text << '"';
  }
}

TEST(LeadingNumberTest, StopsAtWideCharacters) {
  EXPECT_DOUBLE_EQ(LeadingNumber(u"３０"), 0);  // full-width digits are not digits
  EXPECT_DOUBLE_EQ(LeadingNumber(u"30キロ"), 30);
}

}  // namespace
}  // namespace harvalo

// LeadingNumber reads every number of the data files and windows; the table holds the examples
// users meet (size boxes, link fields) and the blank and exponent rules.
#include "leading_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "cp932.h"
#include "decimal_comma_locale.h"

namespace harvalo {
namespace {

struct Case {
  const char* text;
  double value;
};

const Case kCases[] = {
    {"26", 26},       {"12abc", 12},   {"150.5", 150.5}, {"1 50", 150},  {"abc", 0},     {"", 0},
    {"9.5", 9.5},     {"30kb", 30},    {"  42  ", 42},   {"\t7\n", 7},   {"-3", -3},     {"+4", 4},
    {"- 5", -5},      {"1.2.3", 1.2},  {".5", 0.5},      {"5.", 5},      {".", 0},       {"-", 0},
    {"+-5", 0},       {"1e3", 1000},   {"1E+2x", 100},   {"2e", 2},      {"2e+", 2},     {"1 2 3 ", 123},
    {"12    ", 12},   {"0     ", 0},   {"x12", 0},       {"1,000", 1},   {"e5", 0},      {"\r5", 0},
    {"10.5", 10.5},   {"-2.5e-1", -0.25}, {"0.001", 0.001},
    // Beyond a double: infinite, or zero, with the sign.
    {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0}, {"0.0001e-320", 0}, {"1e99999999999999999999", HUGE_VAL},
};

void expectTheTable() {
  for (const Case& c : kCases) {
    EXPECT_DOUBLE_EQ(LeadingNumber(fromUtf8(c.text)), c.value) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(LeadingNumber(std::string_view(c.text)), c.value) << '"' << c.text << '"';
  }
}

TEST(LeadingNumberTest, ReadsTheNumberAtTheStart) { expectTheTable(); }

// The format's decimal point is "." whatever the user's locale: under one whose point is ",",
// where the C library's own reading stops at the ".", every result stays the same.
TEST(LeadingNumberTest, ReadsTheSameUnderADecimalCommaLocale) {
  testing::DecimalCommaLocale locale;
  ASSERT_TRUE(locale.active()) << "no decimal-comma locale here: scripts/install-deps.sh generates de_DE.UTF-8";
  EXPECT_DOUBLE_EQ(std::strtod("10.5", nullptr), 10.0);  // the fault this guards against
  expectTheTable();
}

TEST(LeadingNumberTest, StopsAtWideCharacters) {
  EXPECT_DOUBLE_EQ(LeadingNumber(u"３０"), 0);  // full-width digits are not digits
  EXPECT_DOUBLE_EQ(LeadingNumber(u"30キロ"), 30);
}

}  // namespace
}  // namespace harvalo

#include "table/amount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <optional>
#include <string>

namespace korveda {
namespace {

// The text is the complete result, leading blanks included. The width is a minimum: 1234567 in
// width 6 comes out with all seven digits.
struct FormatCase {
  double amount;
  int width;
  std::string text;
};

// The sign comes from the amount before rounding: -0.4 gives "-0", yet -0.0 is not below zero and
// gives "0". 0.49999999999999994 is the double just below one half; adding 0.5 and cutting off
// would make it 1. 9007199254740993 has no double of its own, so the literal already holds the
// neighbour ending in 992.
TEST(FormatAmount, RoundsHalvesAwayFromZeroAndRightAligns) {
  const FormatCase cases[] = {
      // The data file's width.
      {1500, 6, "  1500"},
      {1499.5, 6, "  1500"},
      {1500.49, 6, "  1500"},
      {-2.5, 6, "    -3"},
      {-0.4, 6, "    -0"},
      {0, 6, "     0"},
      {1234567, 6, "1234567"},
      // Halves go away from zero, everything else to the nearest.
      {2.5, 6, "     3"},
      {0.5, 6, "     1"},
      {-0.5, 6, "    -1"},
      {0.49999999999999994, 6, "     0"},
      {-1500.5, 6, " -1501"},
      {-0.0001, 6, "    -0"},
      // A zero with its sign bit set is no negative amount.
      {-0.0, 6, "     0"},
      // The widths of the row line and of the totals.
      {12.5, 7, "     13"},
      {-12.5, 7, "    -13"},
      {20.8, 8, "      21"},
      {12345678, 7, "12345678"},
      {123456789, 8, "123456789"},
      // Width 0 writes the digits alone; a large whole number keeps every digit.
      {-42.6, 0, "-43"},
      {1e20, 0, "100000000000000000000"},
      {-9007199254740993.0, 0, "-9007199254740992"},
      {9007199254740991.0, 0, "9007199254740991"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatAmount(c.amount, c.width), c.text) << c.amount << " in width " << c.width;
  }
}

TEST(FormatAmount, WritesTotalsBeyondTheLargestAmountReadably) {
  // Infinities and NaN are padded to the width like digits: three letters after five blanks make
  // eight characters.
  EXPECT_EQ(FormatAmount(HUGE_VAL, 8), "     inf");
  EXPECT_EQ(FormatAmount(-HUGE_VAL, 8), "    -inf");
  EXPECT_EQ(FormatAmount(std::nan(""), 8), "     nan");
  // The largest double written whole: 309 digits.
  EXPECT_EQ(FormatAmount(1.7976931348623157e308, 8).size(), 309u);
}

// An amount of 0 covers both a real zero and a refused entry, as ParseAmount's result does not
// tell them apart.
struct ParseCase {
  std::string entry;
  double amount;
};

TEST(ParseAmount, TakesOnlyANumberThatFillsTheEntry) {
  const ParseCase cases[] = {
      {"1500", 1500},
      {"  -12.5", -12.5},
      {"1.5E3", 1500},
      {"", 0},
      {"12.", 0},
      {".5", 0},
      {"12 ", 0},
      {"12a", 0},
      {"1,500", 1500},
      {"abc", 0},
      // The rest of the syntax, piece by piece.
      {"+7", 7},
      {"-0.25", -0.25},
      {"007", 7},
      {"1e3", 1000},
      {"1E+2", 100},
      {"25e-2", 0.25},
      {"   3", 3},
      {"1e", 0},
      {"1e+", 0},
      {"1.e5", 0},
      {"e5", 0},
      {"-", 0},
      {"+", 0},
      {"+-1", 0},
      {"- 5", 0},
      {"1 2", 0},
      {"1.5.2", 0},
      {"1e2.5", 0},
      {"   ", 0},
      {"\t5", 0},
      {"5\t", 0},
      {"inf", 0},
      {"nan", 0},
      {"0x10", 0},
      {"1_000", 0},
      {"\xef\xbc\x91", 0},  // a full-width digit one
      // Too large to hold gives 0; too small to hold is 0 as well.
      {"9e999", 0},
      {"-9e999", 0},
      {"1e-999", 0},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseAmount(c.entry), c.amount) << '"' << c.entry << '"';
  }
}

// Stricter than ParseAmount, which takes leading blanks: " 5" is refused here. Too small and too
// large differ as well: 1e-400 is read as 0, while 1e999 yields no value. The long literals reach
// the same two limits without an exponent.
TEST(ParseDecimal, TellsAnUnreadableNumberFromZero) {
  EXPECT_EQ(ParseDecimal("0"), 0.0);
  EXPECT_EQ(ParseDecimal("-1475"), -1475.0);
  EXPECT_EQ(ParseDecimal("12.5"), 12.5);
  EXPECT_EQ(ParseDecimal("1e-400"), 0.0);
  EXPECT_EQ(ParseDecimal("0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000001"),
            0.0);
  EXPECT_EQ(ParseDecimal("1.7976931348623157e308"), 1.7976931348623157e308);
  for (const char* bad : {"", " 5", "5 ", "12a", "1,5", "abc", ".5", "5.", "1e999", "-1e999",
                          "100000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                          "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                          "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                          "00000000000000000000000000000000000000000000000000000000000000000000000000000000",
                          "0.001e99999"}) {
    EXPECT_FALSE(ParseDecimal(bad).has_value()) << '"' << bad << '"';
  }
}

TEST(ParseGroupedDecimal, TakesCommasThatGroupTheWholePartInThreesAndNoOtherComma) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1,500", 1500},
      {"24,000", 24000},
      {"-1,234,567.5", -1234567.5},
      {"+999,999", 999999},
      {"12,000.00", 12000},
      {"1,000e3", 1000000},
      {"100,000,000", 100000000},
      {"1500", 1500},  // no comma: as ever
      // A comma that groups nothing, or not in threes.
      {"1,50", std::nullopt},
      {"12,3456", std::nullopt},
      {",500", std::nullopt},
      {"1,,500", std::nullopt},
      {"1,500,", std::nullopt},
      {"1234,567", std::nullopt},
      {"1,5000", std::nullopt},
      {"1,500,00", std::nullopt},
      {"-,500", std::nullopt},
      {"1.5,000", std::nullopt},
      {"1,500.5,0", std::nullopt},
      {"1,500e3,000", std::nullopt},
      // A decimal comma, as much of the world writes it: no number, not 500.
      {"0,500", std::nullopt},
      {"00,500", std::nullopt},
      // Anything else that is no number stays none.
      {"1,500 ", std::nullopt},
      {" 1,500", std::nullopt},
      {"1 500", std::nullopt},
      {"1,500a", std::nullopt},
      {"1,5e2", std::nullopt},
      {",", std::nullopt},
      {"", std::nullopt},
      {"9,999e999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseGroupedDecimal(c.text), c.value) << '"' << c.text << '"';
  // The data file's reader takes no grouping: the program never writes it there.
  EXPECT_FALSE(ParseDecimal("1,500").has_value());
}

// A decimal comma in the program's locale must change neither conversion.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The grouping string holds group sizes as character codes, so this is one group size of 3, not
  // the digit '3'. A stream using this facet would write 1234567 as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(Amount, ConversionsIgnoreTheLocale) {
  // The new locale owns the facet and deletes it, so no delete is needed here. The call returns
  // the previous global locale, kept for restoring.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const std::string formatted = FormatAmount(1234567.4, 9);
  const double parsed = ParseAmount("12.5");
  const double comma = ParseAmount("12,5");
  // Restored before the first check, so neither failure messages nor later tests run under the
  // comma locale. That is why the three results are stored first.
  std::locale::global(before);
  EXPECT_EQ(formatted, "  1234567");
  EXPECT_EQ(parsed, 12.5);
  EXPECT_EQ(comma, 0);
}

}  // namespace
}  // namespace korveda

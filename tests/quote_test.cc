// File names and data as messages show them.
#include <gtest/gtest.h>

#include "app/sys/quote.h"

namespace {

struct quotecase {
  const char* sName;
  std::string sIn;
  std::string sOut;
};

void PrintTo(const quotecase& c, std::ostream* os) { *os << c.sName; }

class QuoteName : public ::testing::TestWithParam<quotecase> {};

TEST_P(QuoteName, KeepsPrintableNamesAndQuotesTheRest) { EXPECT_EQ(quotename(GetParam().sIn), GetParam().sOut); }

INSTANTIATE_TEST_SUITE_P(
    Quote, QuoteName,
    ::testing::Values(quotecase{"plain", "dir/file.txt", "dir/file.txt"},
                      quotecase{"blanksandquotes", "my 'file' \"x\"", "my 'file' \"x\""},
                      quotecase{"utf8", "r\xc3\xa9sum\xc3\xa9", "r\xc3\xa9sum\xc3\xa9"},
                      quotecase{"lineend", "a\nb", "'a'$'\\n''b'"},
                      quotecase{"leadingcontrol", "\tx", "$'\\t''x'"},
                      quotecase{"trailingcontrol", "x\r", "'x'$'\\r'"},
                      quotecase{"escapesequence", "\033[2Jx", "$'\\033''[2Jx'"},
                      quotecase{"quoteinsidequoted", "it's\n", "'it'\\''s'$'\\n'"},
                      quotecase{"delete", "a\x7f", "'a'$'\\177'"},
                      quotecase{"invalidutf8", "\xff\xfe.bin", "$'\\377\\376''.bin'"},
                      quotecase{"c1control", "a\xc2\x9b" "1m", "'a'$'\\302\\233''1m'"},
                      quotecase{"overlong", "\xc0\xaf", "$'\\300\\257'"}),
    [](const auto& info) { return std::string(info.param.sName); });

class QuoteBytes : public ::testing::TestWithParam<quotecase> {};

TEST_P(QuoteBytes, KeepsPrintableTextAndEscapesTheRestAsC) { EXPECT_EQ(quotebytes(GetParam().sIn), GetParam().sOut); }

INSTANTIATE_TEST_SUITE_P(
    Quote, QuoteBytes,
    ::testing::Values(quotecase{"plain", "Well done", "\"Well done\""},
                      quotecase{"empty", "", "\"\""},
                      quotecase{"quoteandbackslash", "a\"b\\c'", "\"a\\\"b\\\\c'\""},
                      quotecase{"utf8", "r\xc3\xa9sum\xc3\xa9", "\"r\xc3\xa9sum\xc3\xa9\""},
                      quotecase{"lineendsandtabs", "a\nb\tc\r", "\"a\\nb\\tc\\r\""},
                      quotecase{"escapesequence", "\033[2J", "\"\\033[2J\""},
                      quotecase{"zerothendigit", std::string("\0" "1", 2), "\"\\0001\""},
                      quotecase{"delete", "\x7f", "\"\\177\""},
                      quotecase{"invalidutf8", "\xff\xfe.", "\"\\377\\376.\""},
                      quotecase{"c1control", "\xc2\x9b" "1m", "\"\\302\\2331m\""},
                      quotecase{"cutcharacter", "ab\xd0", "\"ab\\320\""}),
    [](const auto& info) { return std::string(info.param.sName); });

}  // namespace

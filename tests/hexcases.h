// Hex text as the decoder must take it or refuse it: one table for the unit
// tests of the codec and the end-to-end tests of --ix.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct hexcase {
  const char* sName;
  std::string sText;
  std::string sBytes;  // what it decodes to, when sError is empty
  std::string sError;  // the reason after "invalid hex text: ", when it is refused
};

inline void PrintTo(const hexcase& c, std::ostream* os) { *os << c.sName; }

inline const std::vector<hexcase>& hexcases() {
  static const std::vector<hexcase> sCases{
      {"empty", "", "", ""},
      {"lower", "616263", "abc", ""},
      {"mixedcase", "4a4B6c", "JKl", ""},
      {"uppercase", "4A4b", "JK", ""},
      {"alldigits", "00ff7f80", std::string("\x00\xff\x7f\x80", 4), ""},
      {"trailinglineend", "616263\n", "abc", ""},
      {"pairsandlineend", "ff 00\n", std::string("\xff\0", 2), ""},
      {"crlflines", "6162\r\n6364\r\n", "abcd", ""},
      {"spacesbetweenpairs", " \t61 62\v\f63 ", "abc", ""},
      {"leadingblank", " 0f", "\x0f", ""},
      {"onlywhitespace", "\n\n", "", ""},
      {"onlycrlf", "\r\n", "", ""},
      {"onedigit", "c", "", "odd number of hex digits"},
      {"odd", "616", "", "odd number of hex digits"},
      {"oddthenlineend", "6\n", "", "odd number of hex digits"},
      {"oddthenblank", "f ", "", "odd number of hex digits"},
      {"blankthenodd", " f", "", "odd number of hex digits"},
      {"minussign", "-1", "", "'-' at byte offset 0 is not a hex digit"},
      {"minusfive", "-5", "", "'-' at byte offset 0 is not a hex digit"},
      {"plussign", "+f", "", "'+' at byte offset 0 is not a hex digit"},
      {"prefix", "0x41", "", "'x' at byte offset 1 is not a hex digit"},
      {"prefixalone", "0x", "", "'x' at byte offset 1 is not a hex digit"},
      {"letter", "61g2", "", "'g' at byte offset 2 is not a hex digit"},
      {"zerobyte", std::string("6162\0", 5), "", "byte 0x00 at byte offset 4 is not a hex digit"},
      {"highbyte", "61\xe9", "", "byte 0xe9 at byte offset 2 is not a hex digit"},
      {"delete", "00\x7f", "", "byte 0x7f at byte offset 2 is not a hex digit"},
      {"splitpair", "6 1", "", "white space at byte offset 1 splits a digit pair"},
      {"splitbylines", "0\n\n1", "", "white space at byte offset 1 splits a digit pair"},
      {"splitthenletter", "61 6\nz", "", "white space at byte offset 4 splits a digit pair"}};
  return sCases;
}

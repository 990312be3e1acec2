#include "app/sys/quote.h"

#include <array>
#include <cstdio>

namespace {

// Returns the length of the printable character at s[i], or 0 when the
// byte there is a control byte or not valid UTF-8.
size_t printablelength(const std::string& s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    return c >= 0x20 && c != 0x7f ? 1 : 0;
  }
  size_t n = 0;
  unsigned iCode = 0;
  if ((c & 0xe0) == 0xc0) {
    n = 2;
    iCode = c & 0x1fU;
  } else if ((c & 0xf0) == 0xe0) {
    n = 3;
    iCode = c & 0x0fU;
  } else if ((c & 0xf8) == 0xf0) {
    n = 4;
    iCode = c & 0x07U;
  } else {
    return 0;
  }
  if (i + n > s.size()) {
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xc0) != 0x80) {
      return 0;
    }
    iCode = (iCode << 6U) | (d & 0x3fU);
  }
  static constexpr std::array<unsigned, 5> iLeast{0, 0, 0x80, 0x800, 0x10000};
  const bool bOverlong = iCode < iLeast[n];
  const bool bSurrogate = iCode >= 0xd800 && iCode <= 0xdfff;
  const bool bControl = iCode <= 0x9f;  // the C1 controls, U+0080 to U+009F
  return bOverlong || bSurrogate || bControl || iCode > 0x10ffff ? 0 : n;
}

std::string escaped(unsigned char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\v':
      return "\\v";
    default:
      break;
  }
  std::array<char, 8> s{};
  (void)std::snprintf(s.data(), s.size(), "\\%03o", static_cast<unsigned>(c));
  return s.data();
}

}  // namespace

std::string quotename(const std::string& sName) {
  bool bPlain = true;
  for (size_t i = 0; i < sName.size() && bPlain;) {
    const size_t n = printablelength(sName, i);
    bPlain = n > 0;
    i += n;
  }
  if (bPlain) {
    return sName;
  }
  // Printable runs go in '...', the others in $'...'; each run closes the one before.
  enum class run { none, quoted, escaped };
  run current = run::none;
  std::string sQuoted;
  auto enter = [&](run next) {
    if (current != next) {
      sQuoted += current == run::none ? "" : "'";
      sQuoted += next == run::quoted ? "'" : "$'";
      current = next;
    }
  };
  for (size_t i = 0; i < sName.size();) {
    const size_t n = printablelength(sName, i);
    if (n == 0) {
      enter(run::escaped);
      sQuoted += escaped(static_cast<unsigned char>(sName[i]));
      ++i;
      continue;
    }
    enter(run::quoted);
    if (sName[i] == '\'') {
      sQuoted += "'\\''";
    } else {
      sQuoted.append(sName, i, n);
    }
    i += n;
  }
  sQuoted += '\'';  // closes whichever run is open
  return sQuoted;
}

std::string quotebytes(const std::string& sBytes) {
  std::string sQuoted = "\"";
  for (size_t i = 0; i < sBytes.size();) {
    const size_t n = printablelength(sBytes, i);
    if (n == 0) {
      sQuoted += escaped(static_cast<unsigned char>(sBytes[i]));
      ++i;
      continue;
    }
    if (sBytes[i] == '"' || sBytes[i] == '\\') {
      sQuoted += '\\';
    }
    sQuoted.append(sBytes, i, n);
    i += n;
  }
  sQuoted += '"';
  return sQuoted;
}

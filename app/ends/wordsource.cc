#include "app/ends/wordsource.h"

#include <cstring>

#include "app/sys/io.h"

namespace {

bool isspace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

size_t wordsource::read(char* buf, size_t n, int iStopFd) {
  while (!bDone_) {
    if (iStopFd >= 0 && !waitreadable(STDIN_FILENO, iStopFd, "standard input")) {
      throw stopped{};
    }
    const size_t iGot = readsome(STDIN_FILENO, buf, n, "standard input");
    if (iGot == 0) {
      bDone_ = true;
      break;
    }
    size_t iStart = 0;
    if (!bStarted_) {
      while (iStart < iGot && isspace(buf[iStart])) {
        ++iStart;
      }
      if (iStart == iGot) {
        continue;
      }
      bStarted_ = true;
    }
    size_t iEnd = iStart;
    while (iEnd < iGot && !isspace(buf[iEnd])) {
      ++iEnd;
    }
    if (iEnd < iGot) {
      bDone_ = true;
      // Give back what follows the word; this fails harmlessly on pipes and terminals.
      lseek(STDIN_FILENO, -static_cast<off_t>(iGot - iEnd), SEEK_CUR);
    }
    std::memmove(buf, buf + iStart, iEnd - iStart);
    if (iEnd > iStart) {
      return iEnd - iStart;
    }
  }
  return 0;
}

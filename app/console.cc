#include "app/console.h"

#include <unistd.h>

#include <cstring>

#include "app/files.h"

namespace {

bool isspace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int iConsoleFd = STDOUT_FILENO;

}  // namespace

void say(const std::string& sLine) {
  const std::string sOut = sLine + '\n';
  writeall(iConsoleFd, sOut.data(), sOut.size(),
           iConsoleFd == STDOUT_FILENO ? "standard output" : "standard error");
}

void divertconsole() { iConsoleFd = STDERR_FILENO; }

size_t readword(wordreader& reader, char* buf, size_t n, int iStopFd) {
  while (!reader.bDone) {
    if (iStopFd >= 0 && !waitreadable(STDIN_FILENO, iStopFd, "standard input")) {
      reader.bStopped = true;
      return 0;
    }
    const size_t iGot = readsome(STDIN_FILENO, buf, n, "standard input");
    if (iGot == 0) {
      reader.bDone = true;
      break;
    }
    size_t iStart = 0;
    if (!reader.bStarted) {
      while (iStart < iGot && isspace(buf[iStart])) {
        ++iStart;
      }
      if (iStart == iGot) {
        continue;
      }
      reader.bStarted = true;
    }
    size_t iEnd = iStart;
    while (iEnd < iGot && !isspace(buf[iEnd])) {
      ++iEnd;
    }
    if (iEnd < iGot) {
      reader.bDone = true;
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

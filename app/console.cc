#include "app/console.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "app/files.h"

namespace {

bool isspace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int iConsoleFd = STDOUT_FILENO;

// Returns the name of the stream console lines go to, for errors.
std::string consolename() { return iConsoleFd == STDOUT_FILENO ? "standard output" : "standard error"; }

// Writes sLine and a line end at once; returns 0, or the error that stopped it.
int writeline(const std::string& sLine) {
  const std::string sOut = sLine + '\n';
  const char* p = sOut.data();
  size_t n = sOut.size();
  while (n > 0) {
    const ssize_t iPut = write(iConsoleFd, p, n);
    if (iPut < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    p += iPut;
    n -= static_cast<size_t>(iPut);
  }
  return 0;
}

}  // namespace

void say(const std::string& sLine) {
  if (const int iError = writeline(sLine); iError != 0) {
    fail(consolename(), iError);
  }
}

void confirm(const std::string& sLine) {
  // With SIGPIPE held back, a reader that has gone away is an error we can
  // report: the user must learn that the success was not told.
  sigset_t pipe;
  sigset_t old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  const int iError = writeline(sLine);
  if (iError == EPIPE && sigismember(&old, SIGPIPE) == 0) {
    const timespec now{0, 0};
    (void)sigtimedwait(&pipe, nullptr, &now);  // the signal our write raised
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (iError != 0) {
    fail(consolename(), iError);
  }
}

void divertconsole() { iConsoleFd = STDERR_FILENO; }

int consolefd() { return iConsoleFd; }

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

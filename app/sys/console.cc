#include "app/sys/console.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "app/sys/fdowner.h"
#include "app/sys/interrupt.h"
#include "app/sys/io.h"

namespace {

bool isspace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Returns the name of the stream on descriptor fd, for errors.
std::string streamname(int fd) { return fd == STDOUT_FILENO ? "standard output" : "standard error"; }

// Writes all of s to fd; returns 0, or the error that stopped it.
int putall(int fd, const std::string& s) {
  const char* p = s.data();
  size_t n = s.size();
  while (n > 0) {
    const ssize_t iPut = ::write(fd, p, n);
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

console& console::get() {
  static console theconsole;
  return theconsole;
}

int console::write(const std::string& sLine) {
  eraseprogress();
  return putall(iFd_, sLine + '\n');
}

void console::say(const std::string& sLine) {
  if (const int iError = write(sLine); iError != 0) {
    fail(streamname(iFd_), iError);
  }
}

void console::confirm(const std::string& sLine) {
  // With SIGPIPE held back, a reader that has gone away is an error we can
  // report: the user must learn that the success was not told.
  sigset_t pipe;
  sigset_t old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  const int iError = write(sLine);
  if (iError == EPIPE && sigismember(&old, SIGPIPE) == 0) {
    const timespec now{0, 0};
    (void)sigtimedwait(&pipe, nullptr, &now);  // the signal our write raised
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (iError != 0) {
    fail(streamname(iFd_), iError);
  }
}

void console::complain(const std::string& sLine) noexcept {
  eraseprogress();
  (void)putall(STDERR_FILENO, sLine + '\n');
}

void console::drawprogress(const std::string& sLine) noexcept {
  // Watched before it is drawn, so that no signal can leave it standing.
  watchprogress(true);
  bProgress_ = true;
  (void)putall(STDERR_FILENO, "\r" + sLine + "\033[K");
}

void console::eraseprogress() noexcept {
  if (bProgress_) {
    (void)putall(STDERR_FILENO, "\r\033[K");
    watchprogress(false);
    bProgress_ = false;
  }
}

void say(const std::string& sLine) { console::get().say(sLine); }

void confirm(const std::string& sLine) { console::get().confirm(sLine); }

void divertconsole() { console::get().divert(); }

int consolefd() { return console::get().fd(); }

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

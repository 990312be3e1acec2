#include "app/sys/console.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "app/sys/fdowner.h"
#include "app/sys/interrupt.h"

namespace {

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

// The process's console: where notices go, and whether a progress line stands.
class console {
 public:
  static console& get() {
    static console theconsole;
    return theconsole;
  }
  console(const console&) = delete;
  console& operator=(const console&) = delete;

  void say(const std::string& sLine);
  void confirm(const std::string& sLine);
  void complain(const std::string& sLine) noexcept;
  void drawprogress(const std::string& sLine) noexcept;
  void eraseprogress() noexcept;
  void divert() { iFd_ = STDERR_FILENO; }
  int fd() const { return iFd_; }

 private:
  console() = default;
  int write(const std::string& sLine);

  int iFd_ = STDOUT_FILENO;
  bool bProgress_ = false;  // a progress line stands on standard error
};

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

}  // namespace

void say(const std::string& sLine) { console::get().say(sLine); }

void confirm(const std::string& sLine) { console::get().confirm(sLine); }

void complain(const std::string& sLine) noexcept { console::get().complain(sLine); }

void drawprogress(const std::string& sLine) noexcept { console::get().drawprogress(sLine); }

void eraseprogress() noexcept { console::get().eraseprogress(); }

void divertconsole() { console::get().divert(); }

int consolefd() { return console::get().fd(); }

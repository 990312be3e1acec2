#include "app/sys/interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace {

// Fixed buffers, since the handler may only read memory that is always
// there: one a temporary file held at once (several messages' outputs wait
// for each other).
struct tempslot {
  std::array<char, 256> sName{};
  volatile sig_atomic_t iFolder = -1;
  volatile sig_atomic_t bSet = 0;
};
std::array<tempslot, iWatchedTemps> sInterruptTemps{};
volatile sig_atomic_t bProgressDrawn = 0;

extern "C" void oninterrupt(int iSignal) {
  const int iSaved = errno;
  for (const tempslot& slot : sInterruptTemps) {
    if (slot.bSet != 0) {
      unlinkat(slot.iFolder, slot.sName.data(), 0);
    }
  }
  if (bProgressDrawn != 0) {
    static constexpr char sErase[] = "\r\033[K";
    if (write(STDERR_FILENO, sErase, sizeof sErase - 1) < 0) {
      // Nothing more can be done on the way out.
    }
  }
  errno = iSaved;
  // Ended by the same signal, so that the parent sees what ended us.
  (void)std::signal(iSignal, SIG_DFL);
  (void)std::raise(iSignal);
}

// Every signal whose default action ends the process and that can be caught
// (SIGKILL and SIGSTOP cannot), besides the real-time ones.
constexpr std::array iEndingSignals{SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                    SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// Every signal the handlers catch, ignored ones included.
sigset_t endingsignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int iSignal : iEndingSignals) {
    sigaddset(&set, iSignal);
  }
  for (int iSignal = SIGRTMIN; iSignal <= SIGRTMAX; ++iSignal) {
    sigaddset(&set, iSignal);
  }
  return set;
}

// Sets the handler on every ending signal but those ignored (by our parent:
// nohup, a background job; or by us), one call a signal: each call sets the
// handler and returns the action it replaced, which goes back where that was
// to ignore. The signals are held meanwhile, so that none reaches the
// handler in between; one that came then is dropped as its SIG_IGN returns,
// as it would have been.
void installonce() {
  static bool bInstalled = false;
  if (bInstalled) {
    return;
  }
  const sigset_t set = endingsignals();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &set, &old);
  struct sigaction action {};
  action.sa_handler = oninterrupt;
  sigemptyset(&action.sa_mask);
  const auto install = [&action](int iSignal) {
    struct sigaction previous {};
    if (sigaction(iSignal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      sigaction(iSignal, &previous, nullptr);
    }
  };
  for (const int iSignal : iEndingSignals) {
    install(iSignal);
  }
  for (int iSignal = SIGRTMIN; iSignal <= SIGRTMAX; ++iSignal) {
    install(iSignal);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  bInstalled = true;
}

}  // namespace

watchedtemp::watchedtemp(watchedtemp&& other) noexcept
    : sName_(std::move(other.sName_)),
      iFolder_(std::exchange(other.iFolder_, -1)),
      iSlot_(std::exchange(other.iSlot_, iWatchedTemps)) {
  other.sName_.clear();
}

watchedtemp& watchedtemp::operator=(watchedtemp&& other) noexcept {
  if (this != &other) {
    forget();
    sName_ = std::move(other.sName_);
    other.sName_.clear();
    iFolder_ = std::exchange(other.iFolder_, -1);
    iSlot_ = std::exchange(other.iSlot_, iWatchedTemps);
  }
  return *this;
}

void watchedtemp::watch(int iFolder, std::string sName) {
  installonce();
  forget();
  sName_ = std::move(sName);
  iFolder_ = iFolder;
  for (size_t i = 0; i < sInterruptTemps.size(); ++i) {
    tempslot& slot = sInterruptTemps[i];
    if (slot.bSet == 0 && sName_.size() < slot.sName.size()) {
      std::memcpy(slot.sName.data(), sName_.c_str(), sName_.size() + 1);
      slot.iFolder = iFolder;
      slot.bSet = 1;  // last: the handler reads the slot only once it is whole
      iSlot_ = i;
      return;
    }
  }
}

void watchedtemp::forget() noexcept {
  if (iSlot_ < sInterruptTemps.size()) {
    sInterruptTemps[iSlot_].bSet = 0;
    iSlot_ = iWatchedTemps;
  }
  sName_.clear();
  iFolder_ = -1;
}

heldsignals::heldsignals() : old_() {
  installonce();
  const sigset_t set = endingsignals();
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

// A signal that came meanwhile is taken here, the watch in place.
heldsignals::~heldsignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

void watchprogress(bool bDrawn) {
  if (bDrawn) {
    installonce();
  }
  bProgressDrawn = bDrawn ? 1 : 0;
}

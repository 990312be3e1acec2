// Runs that end early, end to end: a signal while the temporary file is
// written, a reader that quits, a write error while the reader waits on a pipe.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "fixture.h"
#include "process.h"

namespace {

using Stops = InFolder;

// A run stopped by a signal while it writes its temporary file: the
// destination keeps its old content and no temporary file outlives the run,
// whatever ended it. Where the file system has no unnamed files (shown here
// by failing that open under strace), a named one is removed on every
// ending that can be caught.
struct endingcase {
  int iSignal;
  bool bNamedTemp;
};

class Stopped : public InFolder, public ::testing::WithParamInterface<endingcase> {};

TEST_P(Stopped, LeavesTheDestinationAsItWas) {
  const auto [iSignal, bNamedTemp] = GetParam();
  writefile(path("out"), "precious");
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  std::vector<std::string> sWrapper;
  if (bNamedTemp) {
    // The unnamed file is the one opened as "." in the destination's
    // folder; the tool's working folder is elsewhere.
    sWrapper = {"strace", "-qq", "-o",           "/dev/null", "-P",
                ".",      "-e",  "trace=openat", "-e",        "inject=openat:error=EOPNOTSUPP"};
  }
  const pid_t pid = startrkxor({"--if", path("fifo"), "--of", path("out"), "--k", "k"}, sWrapper);
  // 1 MiB, then the FIFO held open, so that the run waits for more.
  fifofeeder feeder(path("fifo"), std::string(1 << 20, 'x'), 1 << 20, std::chrono::milliseconds(0), 1,
                    std::chrono::seconds(60));
  // Wait until the tool is writing its temporary file: the FIFO is still open.
  pid_t tool = bNamedTemp ? -1 : pid;
  bool bWriting = false;
  for (int i = 0; i < 3000 && !bWriting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (bNamedTemp) {
      // Asked each time: strace forks a short-lived child of its own to
      // probe the kernel before the one it runs the tool in.
      tool = childof(pid);
    }
    bWriting = tool > 0 && writestemp(tool, sDir);
  }
  ASSERT_TRUE(bWriting);
  if (bNamedTemp) {
    EXPECT_EQ(names().size(), 3U);  // the named temporary file is there
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(tool, iSignal);
  EXPECT_EQ(waitchild(pid), 128 + iSignal);
  feeder.join();
  EXPECT_EQ(readfile(path("out")), "precious");
  EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "out"}));
}

std::vector<endingcase> endings() {
  std::vector<endingcase> cases;
  for (const int iSignal : {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU,
                            SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    cases.push_back({iSignal, false});
    if (iSignal != SIGKILL) {  // nothing can remove a named file after SIGKILL
      cases.push_back({iSignal, true});
    }
  }
  // Signals that faults raise, sent from outside: the named file goes too.
  for (const int iSignal : {SIGABRT, SIGBUS, SIGSEGV, SIGSYS, SIGTRAP, SIGILL, SIGFPE}) {
    cases.push_back({iSignal, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Stops, Stopped, ::testing::ValuesIn(endings()), [](const auto& info) {
  const int iSignal = info.param.iSignal;
  const std::string sSignal = iSignal == SIGRTMIN ? "RTMIN" : iSignal == SIGRTMAX ? "RTMAX" : sigabbrev_np(iSignal);
  return sSignal + (info.param.bNamedTemp ? "named" : "");
});

// A signal the tool was started with ignored (nohup) stays ignored once the
// handlers are in place for a named temporary file, and the next signal
// still removes that file. (The unnamed file is the one opened as "." in
// the destination's folder; the tool's working folder is elsewhere.)
TEST_F(Stops, AnIgnoredHangupLeavesTheRunGoingAndTheNextSignalStillCleansUp) {
  writefile(path("out"), "precious");
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const std::vector<std::string> sWrapper = {
      "sh",           "-c", "trap '' HUP; exec \"$@\"",      "sh", "strace", "-qq", "-o", "/dev/null", "-P", ".", "-e",
      "trace=openat", "-e", "inject=openat:error=EOPNOTSUPP"};
  const pid_t pid = startrkxor({"--if", path("fifo"), "--of", path("out"), "--k", "k"}, sWrapper);
  fifofeeder feeder(path("fifo"), std::string(1 << 20, 'x'), 1 << 20, std::chrono::milliseconds(0), 1,
                    std::chrono::seconds(60));
  pid_t tool = -1;
  bool bWriting = false;
  for (int i = 0; i < 3000 && !bWriting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    tool = childof(pid);
    bWriting = tool > 0 && writestemp(tool, sDir);
  }
  ASSERT_TRUE(bWriting);
  kill(tool, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  siginfo_t info{};
  EXPECT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT), 0);
  EXPECT_EQ(info.si_pid, 0) << "ended by the hangup it was started to ignore";
  EXPECT_EQ(names().size(), 3U);  // the named temporary file is still there
  kill(tool, SIGTERM);
  EXPECT_EQ(waitchild(pid), 128 + SIGTERM);
  feeder.join();
  EXPECT_EQ(readfile(path("out")), "precious");
  EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "out"}));
}

TEST_F(Stops, AReaderThatQuitsEarlyEndsTheRunQuietly) {
  writefile(path("in"), std::string(3 << 20, 'a'));
  const runresult result = runshell("\"$RKXOR\" --if '" + path("in") + "' --k k 2>'" + path("err") + "' | head -c 1");
  EXPECT_EQ(result.iStatus, 0);
  EXPECT_EQ(result.sOut, "N");
  EXPECT_EQ(readfile(path("err")), "");
}

TEST_F(Stops, AWriteErrorStopsAReaderWaitingOnAPipe) {
  // The file size limit stops the writer after 1 MiB while the reader waits
  // for more from a FIFO that stays open: the run must end at once, not
  // when the FIFO does (after a minute at most, should the tool hang).
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // The tool may be gone before all is written: that is the point.
  fifofeeder feeder(path("fifo"), std::string(3000000, 'x'), 3000000, std::chrono::milliseconds(0), 1,
                    std::chrono::seconds(60));
  const auto start = std::chrono::steady_clock::now();
  const runresult result =
      runshell("ulimit -f 2048; exec \"$RKXOR\" --if '" + path("fifo") + "' --of '" + path("out") + "' --k k");
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  feeder.join();
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sErr, "rkxor: " + path("out") + ": File too large\n");
  EXPECT_LT(seconds.count(), 50) << "the reader kept the run waiting";
  EXPECT_EQ(names(), std::vector<std::string>{"fifo"});
}

}  // namespace

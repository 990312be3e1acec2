// Files that another process changes while the run reads them, end to end.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "fixture.h"
#include "process.h"

namespace {

// An input or a long key file that another process changes while the run
// reads it: the run fails, the destination as it was. Reads are slowed
// under strace so that the change lands while they go on.
struct changecase {
  const char* sName;
  std::vector<std::string> sArgs;  // the tool's, run in the test's folder holding in, key and out
  std::string sChange;             // a shell command that changes a file meanwhile
  std::string sError;              // the start of the one line on standard error
};

void PrintTo(const changecase& c, std::ostream* os) { *os << c.sName; }

// Runs the tool under a tracer that slows its reads, so that a change
// lands while they go on.
class Slowed : public InFolder {
 protected:
  // Starts the tool on sArgs (standard output on sStdout when given) and
  // returns it once it has read from the file "in" and so taken the files'
  // status; returns -1 when the run ends first.
  pid_t startreading(const std::vector<std::string>& sArgs, const std::string& sStdout = "") {
    // LeakSanitizer cannot run under a tracer.
    const char* sAsan = std::getenv("ASAN_OPTIONS");
    const std::string sNoLeaks = "ASAN_OPTIONS=" + std::string(sAsan != nullptr ? sAsan : "") + ":detect_leaks=0";
    std::vector<std::string> sWrapper;
    if (!sStdout.empty()) {
      sWrapper = {"/bin/sh", "-c", "exec \"$@\" >\"$0\"", sStdout};
    }
    sWrapper.insert(sWrapper.end(), {"env", sNoLeaks, "strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                     "trace=read,pread64", "-e", "inject=read,pread64:delay_enter=60000"});
    const pid_t pid = startrkxor(sArgs, sWrapper, scratch("err"));
    pid_t tool = -1;
    bool bReading = false;
    bool bEnded = false;
    for (int i = 0; i < 3000 && !bReading && !bEnded; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Asked each time: strace forks a short-lived child of its own to probe
      // the kernel before the one it runs the tool in.
      const pid_t now = childof(pid);
      tool = now > 0 ? now : tool;
      bReading = tool > 0 && readsfrom(tool, path("in"));
      siginfo_t info{};
      bEnded = !bReading && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    }
    if (bEnded) {
      waitchild(pid);
      return -1;
    }
    EXPECT_TRUE(bReading);
    return pid;
  }
};

class Changing : public Slowed, public ::testing::WithParamInterface<changecase> {};

TEST_P(Changing, FailsTheRunAndLeavesTheDestination) {
  if (threadsanitized()) {
    GTEST_SKIP() << "ThreadSanitizer's own reads at start, each slowed by the tracer, outlast the test";
  }
  const changecase& c = GetParam();
  writefile(path("in"), randombytes(8 << 20, 5));
  writefile(path("key"), randombytes(300000, 6));
  writefile(path("out"), "precious");
  std::vector<std::string> sArgs;
  for (const std::string& sArg : c.sArgs) {
    sArgs.push_back(sArg == "in" || sArg == "key" || sArg == "out" ? path(sArg) : sArg);
  }
  const pid_t pid = startreading(sArgs);
  if (pid < 0) {
    GTEST_SKIP() << "the run ended before its input could be changed: this machine is too busy to show it";
  }
  runoptions options;
  options.sDir = sDir;
  ASSERT_EQ(runshell(c.sChange, options).iStatus, 0);
  EXPECT_EQ(waitchild(pid), 1);
  const std::string sErr = readfile(scratch("err"));
  std::string sError = c.sError;
  sError.replace(0, 1, sDir + "/");  // "@name" is the test folder's file
  EXPECT_EQ(sErr.rfind("rkxor: " + sError, 0), 0U) << sErr;
  EXPECT_EQ(std::count(sErr.begin(), sErr.end(), '\n'), 1) << sErr;
  EXPECT_EQ(readfile(path("out")), "precious");
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "key", "out"}));
}

INSTANTIATE_TEST_SUITE_P(Files, Changing,
                         ::testing::Values(changecase{"inputcutshort",
                                                      {"--if", "in", "--of", "out", "--k", "abc"},
                                                      "truncate -s 1M in",
                                                      "@in: file shrank by "},
                                           changecase{"inputrewritten",
                                                      {"--if", "in", "--of", "out", "--k", "abc"},
                                                      "printf xyz | dd of=in conv=notrunc status=none",
                                                      "@in: file changed as we read it"},
                                           changecase{"inputgrown",
                                                      {"--if", "in", "--of", "out", "--k", "abc"},
                                                      "printf xyz >>in",
                                                      "@in: file changed as we read it"},
                                           changecase{"tostandardoutput",
                                                      {"--if", "in", "--of", "-", "--k", "abc"},
                                                      "printf xyz >>in",
                                                      "@in: file changed as we read it"},
                                           changecase{"keyrewritten",
                                                      {"--if", "in", "--of", "out", "--kf", "key"},
                                                      "printf xyz | dd of=key conv=notrunc status=none",
                                                      "@key: file changed as we read it"}),
                         [](const auto& info) { return std::string(info.param.sName); });

using Grown = Slowed;

// An input that grows as it is read, its last block part of one (8 MiB and
// 1,000 bytes): the run fails once its size at the start is read, and every
// byte of that has reached standard output, in order.
TEST_F(Grown, EveryByteOfItsSizeAtTheStartReachesStandardOutput) {
  if (threadsanitized()) {
    GTEST_SKIP() << "ThreadSanitizer's own reads at start, each slowed by the tracer, outlast the test";
  }
  const std::string sMessage = randombytes((8 << 20) + 1000, 7);
  writefile(path("in"), sMessage);
  const pid_t pid = startreading({"--if", path("in"), "--of", "-", "--k", "abc"}, scratch("out"));
  if (pid < 0) {
    GTEST_SKIP() << "the run ended before its input could grow: this machine is too busy to show it";
  }
  runoptions options;
  options.sDir = sDir;
  ASSERT_EQ(runshell("printf xyz >>in", options).iStatus, 0);
  EXPECT_EQ(waitchild(pid), 1);
  EXPECT_EQ(readfile(scratch("err")), "rkxor: " + path("in") + ": file changed as we read it\n");
  const std::string sOut = readfile(scratch("out"));
  EXPECT_EQ(sOut.size(), sMessage.size());
  EXPECT_TRUE(sOut == refxor(sMessage, "abc")) << "not every byte of the file as it was, in order";
}

}  // namespace

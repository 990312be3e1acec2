// Files in and out, run end to end: round trips, hex text, errors and safe output.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "fixture.h"
#include "hexcases.h"
#include "lines.h"
#include "process.h"

namespace {


mode_t modeof(const std::string& sPath) {
  struct stat st {};
  EXPECT_EQ(stat(sPath.c_str(), &st), 0) << sPath;
  return st.st_mode & 07777;
}

class Files : public InFolder {};

// Sizes around the 128 KiB block, keys that do and do not divide it.
struct roundtripcase {
  size_t iSize;
  std::string sKey;
};

void PrintTo(const roundtripcase& c, std::ostream* os) {
  *os << c.iSize << " bytes, key of " << c.sKey.size();
}

class RoundTrips : public InFolder, public ::testing::WithParamInterface<roundtripcase> {};

TEST_P(RoundTrips, RawAndHexFilesDecipherExactly) {
  const auto& [iSize, sKey] = GetParam();
  const std::string sMessage = randombytes(iSize, static_cast<unsigned>(iSize));
  writefile(path("in"), sMessage);

  runresult result = runrkxor({"--if", path("in"), "--of", path("raw"), "--k", sKey});
  ASSERT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sOut, confirmation(path("raw")));
  EXPECT_EQ(readfile(path("raw")), refxor(sMessage, sKey));
  result = runrkxor({"--if", path("raw"), "--of", path("back"), "--k", sKey});
  EXPECT_EQ(readfile(path("back")), sMessage);

  result = runrkxor({"--if", path("in"), "--of", path("hex"), "--ox", "--k", sKey});
  ASSERT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(readfile(path("hex")), refhex(refxor(sMessage, sKey)));
  result = runrkxor({"--if", path("hex"), "--ix", "--of", path("back"), "--k", sKey});
  ASSERT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(readfile(path("back")), sMessage);

  // Without an output file the console shows the deciphered bytes as hex text.
  result = runrkxor({"--if", path("hex"), "--ix", "--k", sKey});
  EXPECT_EQ(result.sOut, sNotice + refhex(sMessage) + "\n");
  EXPECT_EQ(result.sErr, "");
}

INSTANTIATE_TEST_SUITE_P(Files, RoundTrips,
                         ::testing::Values(roundtripcase{0, "k"}, roundtripcase{1, "key"},
                                           roundtripcase{1000, std::string(300, 'q') + "z"},
                                           roundtripcase{131072, "0123456789a"},
                                           roundtripcase{131072 * 2 + 77, "abcdefg"},
                                           roundtripcase{1 << 20, "\x01\xff"}),
                         [](const auto& info) {
                           return std::to_string(info.param.iSize) + "by" +
                                  std::to_string(info.param.sKey.size());
                         });

TEST_F(Files, EmptyInputMakesAnEmptyFileOrAnEmptyLine) {
  writefile(path("empty"), "");
  runresult result = runrkxor({"--if", path("empty"), "--of", path("out"), "--k", "k"});
  EXPECT_EQ(result.iStatus, 0);
  EXPECT_EQ(readfile(path("out")), "");
  result = runrkxor({"--if", path("empty"), "--k", "k"});
  EXPECT_EQ(result.sOut, sNotice + "\n");
}

TEST_F(Files, GeneratedKeyIsAnnouncedBeforeTheFileIsWritten) {
  writefile(path("in"), "secret\n");
  const runresult result = runrkxor({"--if", path("in"), "--of", path("out"), "--ox"});
  ASSERT_EQ(result.iStatus, 0);
  const std::string& sLead = sKeyLead;
  ASSERT_EQ(result.sOut.substr(0, sLead.size()), sLead);
  const std::string sKey = result.sOut.substr(sLead.size(), 11);
  EXPECT_EQ(result.sOut, sLead + sKey + "\n" + confirmation(path("out")));
  EXPECT_EQ(readfile(path("out")), refhex(refxor("secret\n", sKey)));
}

class HexInput : public InFolder, public ::testing::WithParamInterface<hexcase> {};

TEST_P(HexInput, DecodesStrictly) {
  const hexcase& c = GetParam();
  writefile(path("in.hex"), c.sText);
  writefile(path("out"), "old");
  const runresult result =
      runrkxor({"--if", path("in.hex"), "--ix", "--of", path("out"), "--k", std::string(1, '\x01')});
  if (c.sError.empty()) {
    EXPECT_EQ(result.iStatus, 0) << result.sErr;
    EXPECT_EQ(readfile(path("out")), refxor(c.sBytes, "\x01"));
    return;
  }
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr, "rkxor: " + path("in.hex") + ": invalid hex text: " + c.sError + "\n");
  EXPECT_EQ(readfile(path("out")), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{"in.hex", "out"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HexInput, ::testing::ValuesIn(hexcases()),
    [](const auto& info) { return std::string(info.param.sName); });

TEST_F(Files, HexErrorBeyondTheFirstBlockNamesItsOffset) {
  std::string sText = refhex(randombytes(300000));
  sText[500001] = 'Z';
  writefile(path("in.hex"), sText);
  runresult result = runrkxor({"--if", path("in.hex"), "--ix", "--of", path("out"), "--k", "k"});
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr, "rkxor: " + path("in.hex") +
                             ": invalid hex text: 'Z' at byte offset 500001 is not a hex digit\n");
  EXPECT_EQ(names(), std::vector<std::string>{"in.hex"});

  // To the console, what came before the fault has been shown; the run still fails.
  result = runrkxor({"--if", path("in.hex"), "--ix", "--k", "k"});
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut.substr(0, sNotice.size()), sNotice);
  EXPECT_NE(result.sErr.find("offset 500001"), std::string::npos);
}

TEST_F(Files, SamePathReplacesTheFileByItsTransform) {
  const std::string sMessage = randombytes(400000);
  writefile(path("f"), sMessage);
  runresult result = runrkxor({"--if", path("f"), "--of", path("f"), "--k", "key"});
  EXPECT_EQ(result.iStatus, 0);
  EXPECT_EQ(readfile(path("f")), refxor(sMessage, "key"));

  writefile(path("h"), "6162\n63zz");
  result = runrkxor({"--if", path("h"), "--ix", "--of", path("h"), "--k", "key"});
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(readfile(path("h")), "6162\n63zz");
  EXPECT_EQ(names(), (std::vector<std::string>{"f", "h"}));
}

// Input that cannot be read: an error naming it, and the output left alone.
struct badinputcase {
  const char* sName;
  std::string sInput;  // relative to the test folder
  std::string sReason;
};

void PrintTo(const badinputcase& c, std::ostream* os) { *os << c.sName; }

class BadInput : public InFolder, public ::testing::WithParamInterface<badinputcase> {};

TEST_P(BadInput, FailsAndLeavesTheOutputAlone) {
  const badinputcase& c = GetParam();
  std::filesystem::create_directory(path("folder"));
  writefile(path("locked"), "secret");
  chmod(path("locked").c_str(), 0);
  writefile(path("out"), "old");
  runoptions options;
  std::unique_ptr<unprivileged> nobody;
  if (c.sInput == "locked" && isroot()) {
    // Root reads any file: run unprivileged to see the refusal.
    if (!unprivilegedwhenroot(options, nobody)) {
      GTEST_SKIP() << "no unprivileged user to run as";
    }
    chmod(path("out").c_str(), 0666);
  }
  const runresult result =
      runrkxor({"--if", path(c.sInput), "--of", path("out"), "--k", "k"}, options);
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr, "rkxor: " + path(c.sInput) + ": " + c.sReason + "\n");
  EXPECT_EQ(readfile(path("out")), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{"folder", "locked", "out"}));

  // With no output file named, nothing is created either.
  std::filesystem::remove(path("out"));
  runrkxor({"--if", path(c.sInput), "--of", path("new"), "--k", "k"}, options);
  EXPECT_FALSE(std::filesystem::exists(path("new")));
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         ::testing::Values(badinputcase{"missing", "missing", "No such file or directory"},
                                           badinputcase{"folder", "folder", "Is a directory"},
                                           badinputcase{"unreadable", "locked", "Permission denied"}),
                         [](const auto& info) { return std::string(info.param.sName); });

// Output that cannot be written: an error naming it, no confirmation, no debris.
struct badoutputcase {
  const char* sName;
  std::string sOutput;  // relative to the test folder unless absolute
  std::string sReason;
};

void PrintTo(const badoutputcase& c, std::ostream* os) { *os << c.sName; }

class BadOutput : public InFolder, public ::testing::WithParamInterface<badoutputcase> {};

TEST_P(BadOutput, FailsWithoutConfirmation) {
  const badoutputcase& c = GetParam();
  std::filesystem::create_directory(path("folder"));
  writefile(path("in"), "message");
  const std::string sOut = c.sOutput[0] == '/' ? c.sOutput : path(c.sOutput);
  const runresult result = runrkxor({"--if", path("in"), "--of", sOut, "--k", "k"});
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr, "rkxor: " + sOut + ": " + c.sReason + "\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"folder", "in"}));
  EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadOutput,
    ::testing::Values(badoutputcase{"missingfolder", "nowhere/out", "No such file or directory"},
                      badoutputcase{"folder", "folder", "Is a directory"},
                      badoutputcase{"full", "/dev/full", "No space left on device"}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST_F(Files, ReplacingKeepsPermissionBitsAndFollowsLinks) {
  writefile(path("in"), "message");
  writefile(path("target"), "old");
  chmod(path("target").c_str(), 0640);
  ASSERT_EQ(symlink("target", path("link").c_str()), 0);
  const runresult result = runrkxor({"--if", path("in"), "--of", path("link"), "--k", "k"});
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sOut, confirmation(path("link")));
  EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
  EXPECT_EQ(readfile(path("target")), refxor("message", "k"));
  EXPECT_EQ(modeof(path("target")), 0640U);
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "link", "target"}));
}

TEST_F(Files, DanglingLinkCreatesItsTarget) {
  writefile(path("in"), "message");
  std::filesystem::create_directory(path("sub"));
  ASSERT_EQ(symlink("sub/new", path("link").c_str()), 0);
  const runresult result = runrkxor({"--if", path("in"), "--of", path("link"), "--k", "k"});
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(readfile(path("sub/new")), refxor("message", "k"));
  EXPECT_EQ(modeof(path("sub/new")), 0644U);  // the tests run with umask 022
}

TEST_F(Files, OddNames) {
  const std::string sMessage = randombytes(1000);
  for (const std::string& sName : {std::string(255, 'n'), std::string("-x \n\t'\"*?$"),
                                  std::string("\xff\xfe.bin")}) {
    writefile(path(sName), sMessage);
    const runresult result =
        runrkxor({"--if", path(sName), "--of", path(sName), "--ox", "--k", "k"});
    EXPECT_EQ(result.iStatus, 0) << result.sErr;
    EXPECT_EQ(readfile(path(sName)), refhex(refxor(sMessage, "k")));
    EXPECT_EQ(names(), std::vector<std::string>{sName});
    std::filesystem::remove(path(sName));
  }
}

TEST_F(Files, DevicesAndFifosAreWrittenDirectly) {
  writefile(path("in"), "message");
  runresult result = runrkxor({"--if", path("in"), "--of", "/dev/null", "--k", "k"});
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sOut, confirmation("/dev/null"));

  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  std::string sRead;
  std::thread reader([&] { sRead = readfile(path("fifo")); });
  result = runrkxor({"--if", path("in"), "--of", path("fifo"), "--k", "k"});
  reader.join();
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(sRead, refxor("message", "k"));

}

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
    sWrapper = {"strace", "-qq", "-o", "/dev/null", "-P", sDir, "-e", "trace=openat",
                "-e", "inject=openat:error=EOPNOTSUPP"};
  }
  const pid_t pid = startrkxor({"--if", path("fifo"), "--of", path("out"), "--k", "k"}, sWrapper);
  const int fd = open(path("fifo").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string sBlock(1 << 20, 'x');
  ASSERT_EQ(write(fd, sBlock.data(), sBlock.size()), static_cast<ssize_t>(sBlock.size()));
  // Wait until the tool is writing its temporary file: the FIFO is still open.
  pid_t tool = bNamedTemp ? -1 : pid;
  bool bWriting = false;
  for (int i = 0; i < 3000 && !bWriting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (tool < 0) {
      tool = childof(pid);
    }
    bWriting = tool > 0 && writestemp(tool, sDir);
  }
  ASSERT_TRUE(bWriting);
  if (bNamedTemp) {
    EXPECT_EQ(names().size(), 3U);  // the named temporary file is there
  }
  kill(tool, iSignal);
  EXPECT_EQ(waitchild(pid), 128 + iSignal);
  close(fd);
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

INSTANTIATE_TEST_SUITE_P(Files, Stopped, ::testing::ValuesIn(endings()), [](const auto& info) {
  const int iSignal = info.param.iSignal;
  const std::string sSignal = iSignal == SIGRTMIN   ? "RTMIN"
                              : iSignal == SIGRTMAX ? "RTMAX"
                                                    : sigabbrev_np(iSignal);
  return sSignal + (info.param.bNamedTemp ? "named" : "");
});

TEST_F(Files, WithoutUnnamedFilesANamedTemporaryFileIsUsed) {
  const std::string sMessage = randombytes(300000);
  writefile(path("in"), sMessage);
  writefile(path("out"), "old");
  // LeakSanitizer cannot run under a tracer.
  const runresult result = runshell("ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -P '" + sDir +
                                    "' -e trace=openat -e inject=openat:error=EOPNOTSUPP \"$RKXOR\" --if '" +
                                    path("in") + "' --of '" + path("out") + "' --k k");
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(readfile(path("out")), refxor(sMessage, "k"));
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "out"}));
}

TEST_F(Files, AFileSizeLimitIsAnOrdinaryError) {
  writefile(path("in"), randombytes(100000));
  for (const std::string sOut : {"new", "old"}) {
    if (sOut == "old") {
      writefile(path("old"), "precious");
    }
    const runresult result =
        runshell("ulimit -f 64; \"$RKXOR\" --if '" + path("in") + "' --of '" + path(sOut) + "' --k k");
    EXPECT_EQ(result.iStatus, 1);
    EXPECT_EQ(result.sOut, "");
    EXPECT_EQ(result.sErr, "rkxor: " + path(sOut) + ": File too large\n");
  }
  EXPECT_EQ(readfile(path("old")), "precious");
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "old"}));
}

TEST_F(Files, AReaderThatQuitsEarlyEndsTheRunQuietly) {
  writefile(path("in"), std::string(3 << 20, 'a'));
  const runresult result =
      runshell("\"$RKXOR\" --if '" + path("in") + "' --k k 2>'" + path("err") + "' | head -c 1");
  EXPECT_EQ(result.iStatus, 0);
  EXPECT_EQ(result.sOut, "N");
  EXPECT_EQ(readfile(path("err")), "");
}

// Key positions past 4 GiB are checked in process (Positions) and, through
// a FIFO, by make bench; here the message starts past 4 GiB in a sparse
// file, standard input's offset, so that every read and the size check at
// the end work at offsets beyond 32 bits.
TEST_F(Files, PositionsBeyondFourGibibytes) {
  const uint64_t iHole = (uint64_t{4} << 30) + (uint64_t{1} << 20);
  const int fd = open(path("big").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "xyz", 3, static_cast<off_t>(iHole)), 3);
  close(fd);
  const std::string sKey = "abcdefg";
  const runresult result =
      runshell("{ dd iflag=skip_bytes skip=" + std::to_string(iHole - 5) +
               " count=0 status=none && \"$RKXOR\" --if - --of '" + path("out") + "' --k " + sKey + "; } < '" +
               path("big") + "'");
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sErr, "");
  EXPECT_EQ(readfile(path("out")), refxor(std::string(5, '\0') + "xyz", sKey));
}

}  // namespace

namespace {

TEST_F(Files, AWriteErrorStopsAReaderWaitingOnAPipe) {
  // The file size limit stops the writer after 1 MiB while the reader waits
  // for more from a FIFO that stays open: the run must end at once, not
  // when the FIFO does (after a minute at most, should the tool hang).
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // The tool may be gone before all is written: that is the point.
  const auto oldPipe = signal(SIGPIPE, SIG_IGN);
  std::atomic<bool> bDone{false};
  std::thread writer([&] {
    const int fd = open(path("fifo").c_str(), O_WRONLY);
    const std::string sData(3000000, 'x');
    (void)!write(fd, sData.data(), sData.size());
    for (int i = 0; i < 600 && !bDone; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    close(fd);
  });
  const auto start = std::chrono::steady_clock::now();
  const runresult result = runshell("ulimit -f 2048; exec \"$RKXOR\" --if '" + path("fifo") + "' --of '" +
                                    path("out") + "' --k k");
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  bDone = true;
  writer.join();
  signal(SIGPIPE, oldPipe);
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sErr, "rkxor: " + path("out") + ": File too large\n");
  EXPECT_LT(seconds.count(), 50) << "the reader kept the run waiting";
  EXPECT_EQ(names(), std::vector<std::string>{"fifo"});
}

}  // namespace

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

class Changing : public InFolder, public ::testing::WithParamInterface<changecase> {};

TEST_P(Changing, FailsTheRunAndLeavesTheDestination) {
#ifdef RKXOR_TSAN
  GTEST_SKIP() << "ThreadSanitizer's own reads at start, each slowed by the tracer, outlast the test";
#endif
  const changecase& c = GetParam();
  writefile(path("in"), randombytes(8 << 20, 5));
  writefile(path("key"), randombytes(300000, 6));
  writefile(path("out"), "precious");
  std::vector<std::string> sArgs;
  for (const std::string& sArg : c.sArgs) {
    sArgs.push_back(sArg == "in" || sArg == "key" || sArg == "out" ? path(sArg) : sArg);
  }
  // LeakSanitizer cannot run under a tracer.
  const char* sAsan = std::getenv("ASAN_OPTIONS");
  const std::string sNoLeaks = "ASAN_OPTIONS=" + std::string(sAsan != nullptr ? sAsan : "") + ":detect_leaks=0";
  const std::vector<std::string> sWrapper{"env", sNoLeaks, "strace", "-f", "-qq", "-o", "/dev/null",
                                          "-e", "trace=read,pread64", "-e", "inject=read,pread64:delay_enter=60000"};
  const pid_t pid = startrkxor(sArgs, sWrapper, scratch("err"));
  // Once the tool has read from the input, it has taken the files' status.
  pid_t tool = -1;
  bool bReading = false;
  bool bEnded = false;
  for (int i = 0; i < 3000 && !bReading && !bEnded; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    tool = tool < 0 ? childof(pid) : tool;
    bReading = tool > 0 && readsfrom(tool, path("in"));
    bEnded = tool > 0 && !bReading && kill(tool, 0) != 0;
  }
  if (bEnded) {
    waitchild(pid);
    GTEST_SKIP() << "the run ended before its input could be changed: this machine is too busy to show it";
  }
  ASSERT_TRUE(bReading);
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

INSTANTIATE_TEST_SUITE_P(
    Files, Changing,
    ::testing::Values(
        changecase{"inputcutshort", {"--if", "in", "--of", "out", "--k", "abc"}, "truncate -s 1M in",
                   "@in: file shrank by "},
        changecase{"inputrewritten", {"--if", "in", "--of", "out", "--k", "abc"},
                   "printf xyz | dd of=in conv=notrunc status=none", "@in: file changed as we read it"},
        changecase{"inputgrown", {"--if", "in", "--of", "out", "--k", "abc"}, "printf xyz >>in",
                   "@in: file changed as we read it"},
        changecase{"tostandardoutput", {"--if", "in", "--of", "-", "--k", "abc"}, "printf xyz >>in",
                   "@in: file changed as we read it"},
        changecase{"keyrewritten", {"--if", "in", "--of", "out", "--kf", "key"},
                   "printf xyz | dd of=key conv=notrunc status=none", "@key: file changed as we read it"}),
    [](const auto& info) { return std::string(info.param.sName); });

}  // namespace

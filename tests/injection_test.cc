// Every system call the tool makes, failed in turn (strace --inject): each
// run either succeeds with the exact result or fails with one "rkxor: "
// line, the destination as it was and no temporary file left. And reads of
// the message that fail: every byte read before the fault is written first.
#include <sys/stat.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "fixture.h"
#include "lines.h"
#include "process.h"

namespace {

const std::string sMessage = randombytes(200000, 11);
const std::string sLongKey = randombytes(100000, 12);
const std::string sKey = "k3y";

struct sweepcase {
  const char* sName;
  std::string sArgs;     // the tool's arguments, run in a folder holding in, in.hex, key and old
  std::string sOutFile;  // the file written, or "" when the data goes to standard output
  std::string sWant;     // the file's or standard output's content after a run that succeeds
};

void PrintTo(const sweepcase& c, std::ostream* os) { *os << c.sName; }

class Sweep : public InFolder, public ::testing::WithParamInterface<sweepcase> {
 protected:
  void setup() {
    std::filesystem::remove_all(sDir);
    std::filesystem::create_directory(sDir);
    writefile(path("in"), sMessage);
    writefile(path("in.hex"), refhex(sMessage) + "\n");
    writefile(path("key"), sLongKey);
    writefile(path("old"), "precious");
  }

  runresult run(const std::string& sStrace) {
    runoptions options;
    options.sDir = sDir;
    return runshell("strace -f -qq " + sStrace + " \"$RKXOR\" " + GetParam().sArgs, options);
  }
};

// Returns, for each system call, how often the tool made it after main began
// (after the first one it makes there), and how often before.
std::map<std::string, std::pair<int, int>> callcounts(const std::string& sLog) {
  std::map<std::string, std::pair<int, int>> counts;
  std::istringstream lines(sLog);
  const std::regex call(R"(^\d+\s+([a-z_0-9]+)\()");
  bool bInMain = false;
  for (std::string sLine; std::getline(lines, sLine);) {
    std::smatch match;
    if (!std::regex_search(sLine, match, call)) {
      continue;
    }
    bInMain = bInMain || sLine.find("fcntl(0, F_GETFD)") != std::string::npos;
    auto& [iBefore, iAfter] = counts[match[1]];
    ++(bInMain ? iAfter : iBefore);
  }
  return counts;
}

TEST_P(Sweep, EveryFailedCallEndsCleanly) {
  if (sanitized()) {
    GTEST_SKIP() << "the sanitizers' own calls and tracer do not mix with strace";
  }
  const sweepcase& c = GetParam();
  setup();
  const std::string sLog = scratch("strace.log");
  const runresult clean = run("-o '" + sLog + "'");
  ASSERT_EQ(clean.iStatus, 0) << clean.sErr;
  const std::map<std::string, std::pair<int, int>> counts = callcounts(readfile(sLog));
  const std::set<std::string> sSkip{"exit_group", "rt_sigreturn"};
  int iSites = 0;
  for (const auto& [sCall, iCounts] : counts) {
    if (sSkip.count(sCall) != 0) {
      continue;
    }
    const auto [iBefore, iAfter] = iCounts;
    for (int k = iBefore + 1; k <= iBefore + iAfter; ++k) {
      setup();
      const std::string sInject = sCall + ":error=EIO:when=" + std::to_string(k);
      const runresult result = run("-o /dev/null -e trace=" + sCall + " -e inject=" + sInject);
      ++iSites;
      SCOPED_TRACE(sInject + ": status " + std::to_string(result.iStatus) + ", " + result.sErr);
      std::vector<std::string> sWantNames{"in", "in.hex", "key", "old"};
      // Only telling the confirmation comes after the commit: a run that
      // failed there holds the whole result; any other failed run, nothing.
      const bool bCommitted =
          result.iStatus == 0 || (!c.sOutFile.empty() && result.sErr.rfind("rkxor: standard output: ", 0) == 0);
      if (bCommitted) {
        const std::string sGot = c.sOutFile.empty() ? result.sOut : readfile(path(c.sOutFile));
        EXPECT_TRUE(sGot == c.sWant) << "a committed run wrote something else";
        if (c.sOutFile == "new") {
          sWantNames = {"in", "in.hex", "key", "new", "old"};
        }
      }
      if (result.iStatus != 0) {
        EXPECT_TRUE(result.iStatus == 1 || result.iStatus == 2);
        EXPECT_EQ(result.sErr.rfind("rkxor: ", 0), 0U);
        EXPECT_EQ(std::count(result.sErr.begin(), result.sErr.end(), '\n'), result.iStatus == 2 ? 2 : 1);
        EXPECT_EQ(result.sOut.find(sConfirmationLead), std::string::npos)
            << "a run that failed told of success";
        if (!bCommitted) {
          EXPECT_TRUE(readfile(path("old")) == "precious") << "a run that failed changed the destination";
        }
      }
      EXPECT_EQ(names(), sWantNames);
    }
  }
  RecordProperty("callsites", iSites);
  std::cout << c.sName << ": " << iSites << " call sites failed in turn\n";
  EXPECT_GT(iSites, 10);
}

const std::string sData = refxor(sMessage, sKey);

INSTANTIATE_TEST_SUITE_P(
    Injection, Sweep,
    ::testing::Values(
        sweepcase{"newfile", "--if in --of new --k k3y", "new", sData},
        sweepcase{"replacing", "--if in --of old --k k3y", "old", sData},
        sweepcase{"hexoutput", "--if in --of old --ox --k k3y", "old", refhex(sData)},
        sweepcase{"hexinput", "--if in.hex --ix --of old --k k3y", "old", sData},
        sweepcase{"console", "--if in --k k3y", "",
                  sNotice + refhex(sData) + "\n"},
        sweepcase{"dashout", "--if - --of - --k k3y <in", "", sData},
        sweepcase{"longkeyfile", "--if in --of old --kf key", "old", refxor(sMessage, sLongKey)}),
    [](const auto& info) { return std::string(info.param.sName); });

// A read of the message that fails, late in a stream: every byte read
// before it is written, in order, then the run fails. The trace tells how
// many bytes the message's reads gave before the one that failed; a fault
// within the first block, which opens the output, leaves no output at all,
// as bad hex there does.
struct readfaultcase {
  const char* sName;
  bool bPipe;     // the message comes through a FIFO on standard input, else from the file itself
  bool bConsole;  // the result is the console's hex, else raw on standard output
  int iRead;      // the read that fails, counted among the message's reads on its own thread
};

void PrintTo(const readfaultcase& c, std::ostream* os) { *os << c.sName; }

// The first block: the output opens once it is read whole.
constexpr size_t iFirstBlock = size_t{256} << 10;

// What a trace of the message's reads tells: the bytes they gave before
// the one that failed, and whether one failed.
struct messagereads {
  size_t iBytes = 0;
  bool bFailed = false;
};

messagereads readsof(const std::string& sLog) {
  messagereads reads;
  std::istringstream lines(sLog);
  const std::regex call(R"(^\d+\s+read\(.*\) += (-?\d+))");
  for (std::string sLine; std::getline(lines, sLine) && !reads.bFailed;) {
    std::smatch match;
    if (!std::regex_search(sLine, match, call)) {
      continue;
    }
    reads.bFailed = sLine.find("(INJECTED)") != std::string::npos;
    if (!reads.bFailed) {
      reads.iBytes += static_cast<size_t>(std::stoll(match[1]));
    }
  }
  return reads;
}

class ReadFaults : public InFolder, public ::testing::WithParamInterface<readfaultcase> {
 protected:
  // Runs the tool on the message in "in" as the case gives it, the
  // message's reads alone traced into "reads.log" (strace -P: reads of the
  // loader and the sanitizers are neither traced nor counted), with the
  // strace options sInject; standard output goes to "out", three bytes
  // into it, off a page boundary.
  runresult traced(const std::string& sInject) {
    const readfaultcase& c = GetParam();
    const std::string sMessage = path(c.bPipe ? "fifo" : "in");
    std::string sTool = "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 strace -f -qq -s 0 -o '" + scratch("reads.log") +
                        "' -P '" + sMessage + "' -e trace=read " + sInject + " \"$RKXOR\" --if " +
                        (c.bPipe ? "- <fifo" : "in") + (c.bConsole ? "" : " --of -") + " --k k3y";
    if (c.bPipe) {
      sTool = "cat in >fifo & " + sTool;
    }
    runoptions options;
    options.sDir = sDir;
    return runshell("{ printf abc; " + sTool + "; iStatus=$?; wait; } >out; exit $iStatus", options);
  }
};

TEST_P(ReadFaults, WriteEveryByteReadBeforeTheFaultInOrder) {
  const readfaultcase& c = GetParam();
  const std::string sMessage = randombytes(2000000, 13);
  writefile(path("in"), sMessage);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const runresult result = traced("-e inject=read:error=EIO:when=" + std::to_string(c.iRead));
  const messagereads reads = readsof(readfile(scratch("reads.log")));
  ASSERT_TRUE(reads.bFailed) << "no read of the message failed: " << result.sErr;
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sErr, std::string("rkxor: ") + (c.bPipe ? "standard input" : "in") + ": Input/output error\n");
  const std::string sData = refxor(sMessage.substr(0, reads.iBytes), "k3y");
  std::string sWant = "abc";
  if (reads.iBytes >= iFirstBlock) {
    sWant += c.bConsole ? sNotice + refhex(sData) : sData;
  }
  const std::string sOut = readfile(path("out"));
  EXPECT_EQ(sOut.size(), sWant.size()) << reads.iBytes << " bytes read before the fault";
  EXPECT_TRUE(sOut == sWant) << "not the bytes read before the fault, in order";
}

// The reads aimed at where the first block (four reads of a pipe, one of a
// file) is read on the first thread and the rest on another; a pipe's reads
// are as long as its writer makes them, which the trace tells.
INSTANTIATE_TEST_SUITE_P(
    Injection, ReadFaults,
    ::testing::Values(readfaultcase{"pipefirstread", true, false, 1},
                      readfaultcase{"pipefirstblock", true, false, 3},
                      readfaultcase{"pipeblockstart", true, false, 5},
                      readfaultcase{"pipemidblock", true, false, 6},
                      readfaultcase{"pipelate", true, false, 14},
                      readfaultcase{"pipemidblockconsole", true, true, 7},
                      readfaultcase{"pipeblockstartconsole", true, true, 9},
                      readfaultcase{"filefirstread", false, false, 1},
                      readfaultcase{"fileblockstart", false, false, 2},
                      readfaultcase{"filelastblock", false, false, 7},
                      readfaultcase{"fileafterthelastbyte", false, false, 8},
                      readfaultcase{"fileblockstartconsole", false, true, 3},
                      readfaultcase{"fileafterthelastbyteconsole", false, true, 8}),
    [](const auto& info) { return std::string(info.param.sName); });

using Faults = InFolder;

// Console hex into a file, off a page boundary so that the last digits wait
// for a whole page: where closing the message fails, once every byte of it
// is through, those digits are written before the run fails.
TEST_F(Faults, ClosingTheMessageThatFailsLeavesEveryDigitBeforeIt) {
  const std::string sMessage = randombytes(300000, 14);
  writefile(path("in"), sMessage);
  runoptions options;
  options.sDir = sDir;
  // The first close of the message fails (strace -P: no other close is counted).
  const runresult result =
      runshell("{ printf abc; ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 strace -f -qq -o /dev/null -P '" + path("in") +
                   "' -e trace=close -e inject=close:error=EIO:when=1 \"$RKXOR\" --if in --k k3y; } >out",
               options);
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sErr, "rkxor: in: Input/output error\n");
  const std::string sWant = "abc" + sNotice + refhex(refxor(sMessage, "k3y"));
  const std::string sOut = readfile(path("out"));
  EXPECT_EQ(sOut.size(), sWant.size());
  EXPECT_TRUE(sOut == sWant) << "not every digit, in order";
}

struct nullcase {
  const char* sName;
  const char* sRedirect;  // the stream closed for the run
  std::string sErr;
};

void PrintTo(const nullcase& c, std::ostream* os) { *os << c.sName; }

class NoNull : public ::testing::TestWithParam<nullcase> {};

// A closed standard stream is held by /dev/null; where that cannot be
// opened, the run ends before it starts, and says why where it can.
TEST_P(NoNull, EndsTheRunSayingWhy) {
  const nullcase& c = GetParam();
  // Closed inside the trace, so that no descriptor of strace's own takes its place.
  const runresult result = runshell("echo hello | strace -f -qq -o /dev/null -P /dev/null -e trace=openat "
                                    "-e inject=openat:error=EACCES sh -c \"exec \\\"$RKXOR\\\" --k a " +
                                    std::string(c.sRedirect) + "\"");
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr, c.sErr);
}

INSTANTIATE_TEST_SUITE_P(
    Injection, NoNull,
    ::testing::Values(
        nullcase{"stdin", "<&-", "rkxor: standard input is closed and /dev/null cannot be opened in its place: "
                                 "Permission denied\n"},
        nullcase{"stdout", ">&-", "rkxor: standard output is closed and /dev/null cannot be opened in its place: "
                                  "Permission denied\n"},
        nullcase{"stderr", "2>&-", ""}),
    [](const auto& info) { return std::string(info.param.sName); });

}  // namespace

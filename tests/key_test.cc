// Keys from a file and keys in hex, run end to end.
#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "lines.h"
#include "process.h"

namespace {

using GivenKey = InFolder;

const std::string sConsole = sPrompt + sNotice;

struct keycase {
  const char* sName;
  std::vector<std::string> sArgs;  // "@" stands for the key file
  std::string sKeyFile;
  int iStatus;
  std::string sKey;    // the key used, when iStatus is 0
  std::string sError;  // the message, otherwise
};

void PrintTo(const keycase& c, std::ostream* os) { *os << c.sName; }

class Keys : public InFolder, public ::testing::WithParamInterface<keycase> {};

TEST_P(Keys, TakeTheKeyExactlyOrRefuseIt) {
  const keycase& c = GetParam();
  writefile(path("key"), c.sKeyFile);
  std::vector<std::string> sArgs;
  for (const std::string& sArg : c.sArgs) {
    sArgs.push_back(sArg == "@" ? path("key") : sArg);
  }
  const runresult result = runrkxor(sArgs, withinput("hello"));
  EXPECT_EQ(result.iStatus, c.iStatus) << result.sErr;
  if (c.iStatus == 0) {
    // No key line: a key from a file is never shown.
    EXPECT_EQ(result.sOut, sConsole + refhex(refxor("hello", c.sKey)) + "\n");
    EXPECT_EQ(result.sErr, "");
    return;
  }
  EXPECT_EQ(result.sOut, "");
  std::string sWant = "rkxor: " + c.sError + "\n";
  if (c.iStatus == 2) {
    sWant += sTry;
  }
  EXPECT_EQ(result.sErr, sWant);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Keys,
    ::testing::Values(
        keycase{"filebytebybyte", {"--kf", "@"}, std::string("a\0b\n", 4), 0, std::string("a\0b\n", 4), ""},
        keycase{"hexontheline", {"--k", "6B6579", "--kx"}, "", 0, "key", ""},
        keycase{"hexfilewithlineend", {"--kf", "@", "--kx"}, "6b 65 79\n", 0, "key", ""},
        keycase{"hexzerobyte", {"--kx", "--k", "00ff"}, "", 0, std::string("\0\xff", 2), ""},
        keycase{"bothkeys", {"--k", "a", "--kf", "@"}, "b", 2, "", "the options '--k' and '--kf' cannot be given together"},
        keycase{"hexwithoutkey", {"--kx"}, "", 2, "", "the option '--kx' needs a key given with '--k' or '--kf'"},
        keycase{"emptyfile", {"--kf", "@"}, "", 2, "", "the key given with '--kf' is empty"},
        keycase{"hexdecodestonothing", {"--kf", "@", "--kx"}, "\n", 2, "", "the key given with '--kf' is empty"},
        keycase{"badhexkey", {"--k", "6g", "--kx"}, "", 2, "",
                "the key given with '--k' is not hex text: invalid hex text: 'g' at byte offset 1 is not a hex digit"},
        keycase{"oddhexkeyfile", {"--kf", "@", "--kx"}, "6b6\n", 2, "",
                "the key given with '--kf' is not hex text: invalid hex text: odd number of hex digits"},
        keycase{"missingfile", {"--kf", "/nonexistent/key"}, "", 1, "", "/nonexistent/key: No such file or directory"},
        keycase{"emptyfilename", {"--kf", ""}, "", 2, "", "the key file name given with '--kf' is empty"},
        keycase{"folderasfile", {"--kf", "/"}, "", 1, "", "/: Is a directory"}),
    [](const auto& info) { return std::string(info.param.sName); });

}  // namespace

namespace {

// Keys too long for a command line: one-time pads, keys from pipes and devices.
struct longkeycase {
  const char* sName;
  std::string sCommand;  // run in the test's folder, which holds "in" (the message) and "key"
  size_t iKeySize;       // bytes of random key written to "key"
  bool bHexKey;          // "key" holds the key as hex text
  int iStatus;
  std::string sError;    // standard error, when iStatus is not 0
};

void PrintTo(const longkeycase& c, std::ostream* os) { *os << c.sName; }

class LongKeys : public InFolder, public ::testing::WithParamInterface<longkeycase> {};

const size_t iMessageSize = 3 << 20;

TEST_P(LongKeys, AreUsedWholeOrRefused) {
  const longkeycase& c = GetParam();
  const std::string sMessage = randombytes(iMessageSize, 7);
  const std::string sKey = randombytes(c.iKeySize, 8);
  writefile(path("in"), sMessage);
  writefile(path("key"), c.bHexKey ? refhex(sKey) : sKey);
  runoptions options;
  options.sDir = sDir;
  const runresult result = runshell(c.sCommand, options);
  EXPECT_EQ(result.iStatus, c.iStatus) << result.sErr;
  if (c.iStatus != 0) {
    EXPECT_EQ(result.sErr, c.sError);
    EXPECT_EQ(names(), (std::vector<std::string>{"in", "key"}));
    return;
  }
  EXPECT_EQ(result.sErr, "");
  EXPECT_TRUE(readfile(path("out")) == refxor(sMessage, sKey)) << "the output differs";
}


INSTANTIATE_TEST_SUITE_P(
    Keys, LongKeys,
    ::testing::Values(
        longkeycase{"padasfile", "\"$RKXOR\" --if in --of out --kf key", iMessageSize, false, 0, ""},
        longkeycase{"padlongerthanmessage", "\"$RKXOR\" --if in --of out --kf key", iMessageSize + 999, false, 0, ""},
        longkeycase{"longkeyrepeats", "\"$RKXOR\" --if in --of out --kf key", 200001, false, 0, ""},
        longkeycase{"padonstandardinput", "\"$RKXOR\" --if in --of out --kf - <key", iMessageSize, false, 0, ""},
        longkeycase{"longkeyfromapipe", "cat key | \"$RKXOR\" --if in --of out --kf -", 300007, false, 0, ""},
        longkeycase{"longhexkey", "\"$RKXOR\" --if in --of out --kf key --kx", 100003, true, 0, ""},
        longkeycase{"endlessdevice", "\"$RKXOR\" --if in --of out --kf /dev/zero", 1, false, 2,
                    "rkxor: /dev/zero: key longer than 64 MiB\n" + sTry},
        longkeycase{"bothfromstandardinput", "\"$RKXOR\" --of out --kf - <key", 16, false, 2,
                    "rkxor: the key and the message cannot both be read from standard input\n" + sTry},
        longkeycase{"bothfromstdinnamed", "\"$RKXOR\" --if - --of out --kf /dev/stdin <key", 16, false, 2,
                    "rkxor: the key and the message cannot both be read from standard input\n" + sTry},
        longkeycase{"bothfromstdinspelledagain", "\"$RKXOR\" --if - --of out --kf /dev//fd/0 <key", 16, false, 2,
                    "rkxor: the key and the message cannot both be read from standard input\n" + sTry}),
    [](const auto& info) { return std::string(info.param.sName); });

// A key held in memory costs its own size, read into one buffer and
// decoded from hex text as it comes; the limit counts the decoded key.
struct memorycase {
  const char* sName;
  std::string sCommand;  // run in the test's folder, which holds "in" and "key"
  size_t iKeySize;       // bytes of key, written to "key" as they are or as hex text
  bool bHexKey;
  int iStatus;
  size_t iPeakMiB;       // peak resident memory at most
};

void PrintTo(const memorycase& c, std::ostream* os) { *os << c.sName; }

// Writes n random bytes to sPath, as hex text when bHex, a piece at a time:
// a child's peak memory counts what it shared with us before exec, so the
// test never holds the key whole. Returns its first iHead bytes.
std::string writekey(const std::string& sPath, size_t n, bool bHex, size_t iHead) {
  std::ofstream file(sPath, std::ios::binary | std::ios::trunc);
  std::mt19937 generator(4);
  std::string sHead;
  for (size_t iDone = 0; iDone < n;) {
    std::string sPiece(std::min<size_t>(n - iDone, 1 << 20), '\0');
    for (char& c : sPiece) {
      c = static_cast<char>(generator() & 0xff);
    }
    sHead += sPiece.substr(0, iHead - std::min(iHead, sHead.size()));
    const std::string sOut = bHex ? refhex(sPiece) : sPiece;
    file.write(sOut.data(), static_cast<std::streamsize>(sOut.size()));
    iDone += sPiece.size();
  }
  return sHead;
}

class KeysInMemory : public InFolder, public ::testing::WithParamInterface<memorycase> {};

TEST_P(KeysInMemory, CostTheirSizeAndNoMore) {
  if (threadsanitized()) {
    GTEST_SKIP() << "one thread reads the key and a message this small: nothing for ThreadSanitizer to race, and "
                    "half a minute a case; the plain and ASan builds run them";
  }
  const memorycase& c = GetParam();
  const std::string sMessage = randombytes(100000, 3);
  const std::string sHead = writekey(path("key"), c.iKeySize, c.bHexKey, sMessage.size());
  writefile(path("in"), sMessage);
  runoptions options;
  options.sDir = sDir;
  const runresult result = runshell(c.sCommand, options);
  EXPECT_EQ(result.iStatus, c.iStatus) << result.sErr;
  if (c.iStatus == 0) {
    EXPECT_TRUE(readfile(path("out")) == refxor(sMessage, sHead)) << "the output differs";
  } else {
    EXPECT_EQ(result.sErr, "rkxor: key: key longer than 64 MiB\n" + sTry);
  }
  if (!sanitized()) {
    EXPECT_LE(static_cast<size_t>(result.iMaxRssKiB), c.iPeakMiB << 10);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysInMemory,
    ::testing::Values(
        memorycase{"fullsizefromapipe", "cat key | \"$RKXOR\" --if in --of out --kf -", size_t{64} << 20, false, 0, 80},
        memorycase{"hexfromafile", "\"$RKXOR\" --if in --of out --kf key --kx", size_t{30} << 20, true, 0, 46},
        memorycase{"hexfromapipe", "cat key | \"$RKXOR\" --if in --of out --kf - --kx", size_t{30} << 20, true, 0, 46},
        memorycase{"hexjustover32mib", "\"$RKXOR\" --if in --of out --kf key --kx", (size_t{32} << 20) + 1, true, 0, 49},
        memorycase{"hexover64mib", "\"$RKXOR\" --if in --of out --kf key --kx", (size_t{64} << 20) + 1, true, 2, 80}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST_F(GivenKey, AHexKeyThatIsNotHexIsRefusedAtItsFirstFault) {
  writefile(path("in"), "message");
  writefile(path("key"), "");
  std::filesystem::resize_file(path("key"), size_t{64} << 20);  // zero bytes
  const runresult result = runrkxor({"--if", path("in"), "--of", path("out"), "--kf", path("key"), "--kx"});
  EXPECT_EQ(result.iStatus, 2);
  EXPECT_EQ(result.sErr, "rkxor: the key given with '--kf' is not hex text: invalid hex text: byte 0x00 at byte offset 0 "
                         "is not a hex digit\n" + sTry);
  if (!sanitized()) {
    EXPECT_LT(result.iMaxRssKiB, 16 << 10) << "the whole key was read before its first byte was looked at";
  }
}

// Opened once, whichever way it is read: a file looked at and then opened
// again could be another file by then.
TEST_F(GivenKey, AKeyFileIsOpenedOnce) {
  writefile(path("in"), "message");
  for (const auto& [sKey, sHex] : {std::pair<std::string, std::string>{"short key", ""},
                                   {randombytes(200000, 5), ""},
                                   {"6b6579", " --kx"}}) {
    writefile(path("key"), sKey);
    const runresult result = runshell("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o '" + scratch("opens.log") +
                                      "' -e trace=open,openat -P '" + path("key") + "' \"$RKXOR\" --if '" +
                                      path("in") + "' --of '" + path("out") + "' --kf '" + path("key") + "'" + sHex);
    ASSERT_EQ(result.iStatus, 0) << result.sErr;
    std::string sLog = readfile(scratch("opens.log"));
    EXPECT_EQ(std::count(sLog.begin(), sLog.end(), '\n'), 1) << sLog;
  }
}

TEST_F(GivenKey, APadCostsNoMoreMemoryThanAShortKey) {
  writefile(path("in"), randombytes(16 << 20, 3));
  writefile(path("pad"), randombytes(16 << 20, 4));
  writefile(path("short"), "short key");
  const runresult pad = runrkxor({"--if", path("in"), "--of", path("out"), "--kf", path("pad")});
  const runresult shortkey = runrkxor({"--if", path("in"), "--of", path("out"), "--kf", path("short")});
  ASSERT_EQ(pad.iStatus, 0) << pad.sErr;
  ASSERT_EQ(shortkey.iStatus, 0) << shortkey.sErr;
  EXPECT_LT(pad.iMaxRssKiB, shortkey.iMaxRssKiB + 4096);
}

TEST_F(GivenKey, RunningOutOfMemoryIsSaidPlainly) {
  if (sanitized()) {
    GTEST_SKIP() << "the sanitizers reserve far more address space than this limit allows";
  }
  const runresult result = runshell("ulimit -v 40000; \"$RKXOR\" --if /dev/null --of '" + path("out") +
                                    "' --kf /dev/zero");
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sErr, "rkxor: out of memory\n");
  EXPECT_EQ(names(), std::vector<std::string>{});
}

}  // namespace

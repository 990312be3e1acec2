// Files in and out, end to end: round trips, hex text, odd names, devices
// and FIFOs, offsets past 4 GiB.
#include <fcntl.h>
#include <unistd.h>

#include "fixture.h"
#include "hexcases.h"
#include "lines.h"
#include "process.h"

namespace {

using Files = InFolder;

// Sizes around the 128 KiB block, keys that do and do not divide it.
struct roundtripcase {
  size_t iSize;
  std::string sKey;
};

void PrintTo(const roundtripcase& c, std::ostream* os) { *os << c.iSize << " bytes, key of " << c.sKey.size(); }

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

INSTANTIATE_TEST_SUITE_P(
    Files, RoundTrips,
    ::testing::Values(roundtripcase{0, "k"}, roundtripcase{1, "key"}, roundtripcase{1000, std::string(300, 'q') + "z"},
                      roundtripcase{131072, "0123456789a"}, roundtripcase{131072 * 2 + 77, "abcdefg"},
                      roundtripcase{1 << 20, "\x01\xff"}),
    [](const auto& info) { return std::to_string(info.param.iSize) + "by" + std::to_string(info.param.sKey.size()); });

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

INSTANTIATE_TEST_SUITE_P(Files, HexInput, ::testing::ValuesIn(hexcases()),
                         [](const auto& info) { return std::string(info.param.sName); });

TEST_F(Files, HexErrorBeyondTheFirstBlockNamesItsOffset) {
  std::string sText = refhex(randombytes(300000));
  sText[500001] = 'Z';
  writefile(path("in.hex"), sText);
  runresult result = runrkxor({"--if", path("in.hex"), "--ix", "--of", path("out"), "--k", "k"});
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr,
            "rkxor: " + path("in.hex") + ": invalid hex text: 'Z' at byte offset 500001 is not a hex digit\n");
  EXPECT_EQ(names(), std::vector<std::string>{"in.hex"});

  // To the console, what came before the fault has been shown; the run still fails.
  result = runrkxor({"--if", path("in.hex"), "--ix", "--k", "k"});
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut.substr(0, sNotice.size()), sNotice);
  EXPECT_NE(result.sErr.find("offset 500001"), std::string::npos);
}

TEST_F(Files, OddNames) {
  const std::string sMessage = randombytes(1000);
  for (const std::string& sName : {std::string(255, 'n'), std::string("-x \n\t'\"*?$"), std::string("\xff\xfe.bin")}) {
    writefile(path(sName), sMessage);
    const runresult result = runrkxor({"--if", path(sName), "--of", path(sName), "--ox", "--k", "k"});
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
  fifodrain drain(path("fifo"));
  result = runrkxor({"--if", path("in"), "--of", path("fifo"), "--k", "k"});
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(drain.take(), refxor("message", "k"));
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
  const runresult result = runshell("{ dd iflag=skip_bytes skip=" + std::to_string(iHole - 5) +
                                    " count=0 status=none && \"$RKXOR\" --if - --of '" + path("out") + "' --k " + sKey +
                                    "; } < '" + path("big") + "'");
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sErr, "");
  EXPECT_EQ(readfile(path("out")), refxor(std::string(5, '\0') + "xyz", sKey));
}

}  // namespace

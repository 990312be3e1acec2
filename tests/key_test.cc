// Keys from a file and keys in hex, run end to end.
#include "fixture.h"
#include "process.h"

namespace {

const std::string sConsole =
    "No file path provided, please input message:\n"
    "No file path provided, outputting to stdout in hex\n";

struct keycase {
  const char* sName;
  std::vector<std::string> sArgs;  // "@" stands for the key file
  std::string sKeyFile;
  int iStatus;
  std::string sKey;    // the key used, when iStatus is 0
  std::string sError;  // the message, otherwise
};

void PrintTo(const keycase& c, std::ostream* os) { *os << c.sName; }

class keys : public infolder, public ::testing::WithParamInterface<keycase> {};

TEST_P(keys, takethekeyexactlyorrefuseit) {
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
    sWant += "Try 'rkxor --help' for more information.\n";
  }
  EXPECT_EQ(result.sErr, sWant);
}

INSTANTIATE_TEST_SUITE_P(
    cli, keys,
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
        keycase{"folderasfile", {"--kf", "/"}, "", 1, "", "/: Is a directory"}),
    [](const auto& info) { return std::string(info.param.sName); });

}  // namespace

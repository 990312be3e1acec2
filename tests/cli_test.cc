// The command line and the console, run end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "fixture.h"
#include "lines.h"
#include "process.h"

namespace {

const std::string sListing =
    "Allowed options:\n"
    "  --help                Print this message\n"
    "  --if arg              Specify an input file\n"
    "  --ix                  Input data is in hex\n"
    "  --of arg              Specify an output file\n"
    "  --ox                  Output data in hex\n"
    "  --k arg               Specify a key\n"
    "  --kf arg              Read the key from a file\n"
    "  --kx                  Key is in hex\n"
    "  --version             Print the version and exit\n"
    "  --crack               Recover the key from the message\n"
    "  --crib arg            Known plaintext in the message, for --crack\n"
    "  --klen arg            Key length, for --crack\n"
    "  --cx                  Crib is in hex\n"
    "\n";
const std::regex sKeyLine(sKeyLead + "([A-Za-z]{11})\n");

// Returns the key a generated-key line at the start of sOut announces, and drops the line.
std::string takekey(std::string& sOut) {
  std::smatch match;
  if (!std::regex_search(sOut, match, sKeyLine) || match.position(0) != 0) {
    return "";
  }
  std::string sKey = match[1];
  sOut.erase(0, static_cast<size_t>(match.length(0)));
  return sKey;
}

TEST(Cli, NoArgumentsGeneratesAKeyAndEnciphersOneWord) {
  runresult result = runrkxor({}, withinput("hello"));
  EXPECT_EQ(result.iStatus, 0);
  const std::string sKey = takekey(result.sOut);
  ASSERT_EQ(sKey.size(), 11U) << result.sOut;
  EXPECT_EQ(result.sOut, sPrompt + sNotice + refhex(refxor("hello", sKey)) + "\n");
  EXPECT_EQ(result.sErr, "");
}

TEST(Cli, HelpListsTheOptionsThenRuns) {
  runresult result = runrkxor({"--help"}, withinput(""));
  EXPECT_EQ(result.iStatus, 0);
  ASSERT_EQ(result.sOut.substr(0, sListing.size()), sListing);
  result.sOut.erase(0, sListing.size());
  EXPECT_EQ(takekey(result.sOut).size(), 11U);
  EXPECT_EQ(result.sOut, sPrompt + sNotice + "\n");
}

TEST(Cli, VersionPrintsTheVersionAndRunsNothingElse) {
  for (const std::vector<std::string>& sArgs :
       {std::vector<std::string>{"--version"}, {"--version", "--help", "--if", "/nonexistent"}}) {
    const runresult result = runrkxor(sArgs, withinput("hello"));
    EXPECT_EQ(result.iStatus, 0);
    EXPECT_EQ(result.sOut.rfind("rkxor " RKXOR_VERSION "\nCopyright (c) 2026 the rkxor authors.\n", 0), 0U)
        << result.sOut;
    EXPECT_EQ(std::count(result.sOut.begin(), result.sOut.end(), '\n'), 4);
    EXPECT_EQ(result.sErr, "");
  }
}

TEST(Cli, GeneratedKeysDiffer) {
  std::set<std::string> sKeys;
  for (int i = 0; i < 8; ++i) {
    runresult result = runrkxor({}, withinput("x"));
    const std::string sKey = takekey(result.sOut);
    ASSERT_EQ(sKey.size(), 11U);
    sKeys.insert(sKey);
  }
  // Runs within one second must not share a key.
  EXPECT_EQ(sKeys.size(), 8U);
}

struct wordcase {
  const char* sName;
  std::vector<std::string> sArgs;
  std::string sInput;
  std::string sOutput;  // the line after the notice
};

void PrintTo(const wordcase& c, std::ostream* os) { *os << c.sName; }

class Words : public ::testing::TestWithParam<wordcase> {};

TEST_P(Words, ReadsOneWordAndWritesOneHexLine) {
  const wordcase& c = GetParam();
  const runresult result = runrkxor(c.sArgs, withinput(c.sInput));
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sOut, sPrompt + sNotice + c.sOutput + "\n");
  EXPECT_EQ(result.sErr, "");
}

INSTANTIATE_TEST_SUITE_P(
    Console, Words,
    ::testing::Values(
        wordcase{"plain", {"--k", "key"}, "hello", refhex(refxor("hello", "key"))},
        wordcase{"firstwordonly", {"--k", "key"}, " \t\n hello world\nmore", refhex(refxor("hello", "key"))},
        wordcase{"keylongerthanword", {"--k", "a much longer key"}, "hi", refhex(refxor("hi", "a "))},
        wordcase{"nothingtyped", {"--k", "key"}, "", ""},
        wordcase{"onlywhitespace", {"--k", "key"}, " \n\t ", ""},
        wordcase{"zerobyteinword", {"--k", "k"}, std::string("a\0b c", 5), refhex(refxor(std::string("a\0b", 3), "k"))},
        wordcase{"hexword", {"--k", "a", "--ix"}, "616263", "000302"},
        wordcase{"hexwordupper", {"--k", "a", "--ix"}, "6A6b", refhex(refxor("jk", "a"))},
        wordcase{"oxignoredonconsole", {"--k", "key", "--ox"}, "hello", refhex(refxor("hello", "key"))},
        wordcase{"emptyifisabsent", {"--if", "", "--k", "key"}, "hello", refhex(refxor("hello", "key"))},
        wordcase{"emptyofisabsent", {"--of", "", "--k", "key"}, "hello", refhex(refxor("hello", "key"))},
        wordcase{"adjacentvalue", {"--k=key"}, "hello", refhex(refxor("hello", "key"))},
        wordcase{"keywithspaces", {"--k", "my secret"}, "hello", refhex(refxor("hello", "my secret"))}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST(Cli, LeavesTheRestOfStandardInputUnread) {
  const runresult result = runshell("\"$RKXOR\" --k a >/dev/null; cat", withinput("  abc def\n"));
  EXPECT_EQ(result.iStatus, 0);
  EXPECT_EQ(result.sOut, " def\n");
}

TEST(Cli, HexLineTypedBackDeciphers) {
  runresult first = runrkxor({"--k", "k3y"}, withinput("message"));
  const std::string sHex = first.sOut.substr((sPrompt + sNotice).size());
  const runresult second = runrkxor({"--k", "k3y", "--ix"}, withinput(sHex));
  EXPECT_EQ(second.sOut, sPrompt + sNotice + refhex("message") + "\n");
}

const std::string sNotLength = "the key length given with '--klen' is not a whole number from 1 to 65536: ";

struct usagecase {
  const char* sName;
  std::vector<std::string> sArgs;
  std::string sMessage;
};

void PrintTo(const usagecase& c, std::ostream* os) { *os << c.sName; }

class Usage : public ::testing::TestWithParam<usagecase> {};

TEST_P(Usage, FailsWithStatus2AndWritesNothingToStdout) {
  const usagecase& c = GetParam();
  const runresult result = runrkxor(c.sArgs, withinput("hello"));
  EXPECT_EQ(result.iStatus, 2);
  EXPECT_EQ(result.sOut, "");
  EXPECT_EQ(result.sErr,
            "rkxor: " + c.sMessage + "\n" + sTry);
}

INSTANTIATE_TEST_SUITE_P(
    Options, Usage,
    ::testing::Values(
        usagecase{"unknown", {"--x"}, "unrecognised option '--x'"},
        usagecase{"short", {"-k", "a"}, "unrecognised option '-k'"},
        usagecase{"ambiguous", {"--o", "f"}, "option '--o' is ambiguous and matches '--of' and '--ox'"},
        usagecase{"ambiguousthree", {"--c"}, "option '--c' is ambiguous and matches '--crack', '--crib' and '--cx'"},
        usagecase{"ambiguouswithvalue", {"--o=f"}, "option '--o' is ambiguous and matches '--of' and '--ox'"},
        usagecase{"missingvalue", {"--k"}, "the required argument for option '--k' is missing"},
        usagecase{"keytwice", {"--k", "a", "--k", "b"}, "option '--k' cannot be specified more than once"},
        usagecase{"switchtwice", {"--ix", "--ix"}, "option '--ix' cannot be specified more than once"},
        usagecase{"valuetoswitch", {"--ox=yes"}, "option '--ox' does not take any arguments"},
        usagecase{"strayword", {"--k", "my", "secret"}, "unexpected argument 'secret'"},
        usagecase{"afterdashdash", {"--k", "a", "--", "--if"}, "unexpected argument '--if'"},
        usagecase{"emptykey", {"--k", ""}, "the key given with '--k' is empty"},
        usagecase{"emptykeywithhelp", {"--help", "--k", ""}, "the key given with '--k' is empty"},
        usagecase{"cribwithoutcrack", {"--crib", "flag{", "--k", "k"}, "the option '--crib' needs '--crack'"},
        usagecase{"emptycrib", {"--crack", "--crib", ""}, "the known plaintext given with '--crib' is empty"},
        usagecase{"emptykeyafterequals", {"--k="}, "the key given with '--k' is empty"},
        usagecase{"emptykeyfileafterequals", {"--kf="}, "the key file name given with '--kf' is empty"},
        usagecase{"emptycribafterequals", {"--crack", "--crib="}, "the known plaintext given with '--crib' is empty"},
        usagecase{"klenwithoutcrack", {"--klen", "8", "--k", "k"}, "the option '--klen' needs '--crack'"},
        usagecase{"klenzero", {"--crack", "--klen", "0"}, sNotLength + "'0'"},
        usagecase{"klentoolong", {"--crack", "--klen", "65537"}, sNotLength + "'65537'"},
        usagecase{"klennegative", {"--crack", "--klen=-3"}, sNotLength + "'-3'"},
        usagecase{"klennotnumber", {"--crack", "--klen", "8x"}, sNotLength + "'8x'"},
        usagecase{"klenempty", {"--crack", "--klen="}, sNotLength + "''"},
        usagecase{"cxwithoutcrib", {"--crack", "--cx"}, "the option '--cx' needs a crib given with '--crib'"},
        usagecase{"cxnothex", {"--crack", "--crib", "7f45z", "--cx"},
                  "the crib given with '--crib' is not hex text: invalid hex text: 'z' at byte offset 4 is not a hex "
                  "digit"},
        usagecase{"cxodd", {"--crack", "--crib", "7f4", "--cx"},
                  "the crib given with '--crib' is not hex text: invalid hex text: odd number of hex digits"},
        // Two faults at once: the first in the order the options are checked is the one told.
        usagecase{"crackwithkbeforecx", {"--crack", "--k", "a", "--cx"},
                  "the option '--crack' cannot be given with '--k' or '--kf'"},
        usagecase{"emptycribbeforekx", {"--crack", "--crib", "", "--kx"},
                  "the known plaintext given with '--crib' is empty"},
        usagecase{"klenbeforebothkeys", {"--klen", "8", "--k", "a", "--kf", "b"}, "the option '--klen' needs '--crack'"},
        usagecase{"klenvaluebeforekx", {"--crack", "--klen", "x", "--kx"}, sNotLength + "'x'"},
        // Several messages: only to recover their key, each with its output or none, one on standard input.
        usagecase{"severalinputswithoutcrack", {"--if", "a", "--if", "b", "--k", "k"},
                  "the option '--if' can be given more than once only with '--crack'"},
        usagecase{"feweroutputsthaninputs", {"--crack", "--if", "a", "--if", "b", "--of", "x"},
                  "2 inputs but 1 output: give '--of' once for each '--if', or not at all"},
        usagecase{"moreoutputsthaninputs", {"--crack", "--if", "a", "--of", "x", "--of", "y"},
                  "1 input but 2 outputs: give '--of' once for each '--if', or not at all"},
        usagecase{"outputstwicewithoutinput", {"--k", "k", "--of", "x", "--of", "y"},
                  "0 inputs but 2 outputs: give '--of' once for each '--if', or not at all"},
        usagecase{"standardinputtwice", {"--crack", "--if", "-", "--if", "a", "--if", "-"},
                  "only one '--if' can be standard input ('-')"},
        usagecase{"consolewordamongseveral", {"--crack", "--if", "a", "--if="},
                  "an empty '--if' asks for a word at the console, which cannot be one of several messages"}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST(Cli, ClosedStandardOutputFails) {
  const runresult result = runrkxor({"--k", "a"}, closedstdout("abc"));
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sErr, "rkxor: standard output: Bad file descriptor\n");
}

TEST(Cli, FullStandardOutputFails) {
  const runresult result = runrkxor({"--k", "a"}, tofile("abc", "/dev/full"));
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sErr, "rkxor: standard output: No space left on device\n");
}

TEST(Cli, ClosedStandardInputFails) {
  const runresult result = runrkxor({"--k", "a"}, closedstdin());
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, sPrompt);
  EXPECT_EQ(result.sErr, "rkxor: standard input: Bad file descriptor\n");
}

TEST(Cli, BadHexWordPrintsNoResult) {
  const runresult result = runrkxor({"--k", "a", "--ix"}, withinput("0x41"));
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sOut, sPrompt);
  EXPECT_EQ(result.sErr,
            "rkxor: standard input: invalid hex text: 'x' at byte offset 1 is not a hex digit\n");
}

}  // namespace

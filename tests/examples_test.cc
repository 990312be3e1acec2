// The README's key-recovery examples, run on the files examples/ holds:
// each command prints what the README shows under it, byte for byte.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixture.h"
#include "process.h"

namespace {

struct example {
  std::string sCommand;  // as the README spells it, after "$ "
  std::string sShown;    // the lines the README shows under it
};

// Returns the commands of the first console block after sHeading, each with what it shows.
std::vector<example> consoleblock(const std::string& sReadme, const std::string& sHeading) {
  std::istringstream lines(sReadme);
  std::vector<example> examples;
  bool bHeading = false;
  bool bBlock = false;
  for (std::string sLine; std::getline(lines, sLine);) {
    if (!bHeading) {
      bHeading = sLine == sHeading;
    } else if (!bBlock) {
      bBlock = sLine == "```console";
    } else if (sLine == "```") {
      break;
    } else if (sLine.rfind("$ ", 0) == 0) {
      examples.push_back({sLine.substr(2), ""});
    } else if (!examples.empty()) {
      examples.back().sShown += sLine + "\n";
    }
  }
  return examples;
}

// The README's sections whose first console block runs, and how many commands it holds at least.
struct section {
  const char* sName;
  const char* sHeading;
  size_t iCommands;
};

void PrintTo(const section& s, std::ostream* os) { *os << s.sName; }

class Examples : public InFolder, public testing::WithParamInterface<section> {};

TEST_P(Examples, KeyRecoveryPrintsWhatTheReadmeShows) {
  if (threadsanitized()) {
    GTEST_SKIP() << "the README's recoveries take half a minute under ThreadSanitizer; the plain and ASan builds run them";
  }
  const std::filesystem::path source(RKXOR_SOURCE_DIR);
  for (const auto& entry : std::filesystem::directory_iterator(source / "examples")) {
    std::filesystem::copy_file(entry.path(), path(entry.path().filename()));
  }
  const std::vector<example> examples = consoleblock(readfile(source / "README.md"), GetParam().sHeading);
  ASSERT_GE(examples.size(), GetParam().iCommands);
  runoptions options;
  options.sDir = sDir;
  for (const example& e : examples) {
    ASSERT_EQ(e.sCommand.rfind("rkxor ", 0), 0U) << e.sCommand;
    const runresult result = runshell("\"$RKXOR\" " + e.sCommand.substr(6) + " 2>&1", options);
    EXPECT_EQ(result.sOut, e.sShown) << e.sCommand;
    EXPECT_EQ(result.iStatus, e.sShown.rfind("rkxor: ", 0) == 0 ? 1 : 0) << e.sCommand;
  }
}

INSTANTIATE_TEST_SUITE_P(Readme, Examples,
                         testing::Values(section{"onemessage", "## Recovering a key", 5},
                                         section{"severalmessages", "## Several messages under one key", 1}),
                         [](const auto& info) { return std::string(info.param.sName); });

// The region example: the refusal names the range and its key, and the
// pipe of tail, head and rkxor the README shows deciphers just that range.
class RegionExample : public InFolder {};

TEST_F(RegionExample, ARegionDeciphersThroughTheReadmesPipe) {
  const std::filesystem::path source(RKXOR_SOURCE_DIR);
  std::filesystem::copy_file(source / "examples" / "minutes.txt", path("minutes.txt"));
  const std::vector<example> examples = consoleblock(readfile(source / "README.md"), "## A key over part of a file");
  ASSERT_EQ(examples.size(), 2U);
  runoptions options;
  options.sDir = sDir;
  for (const example& e : examples) {
    std::string sCommand = e.sCommand;
    for (size_t at = 0; (at = sCommand.find("rkxor ", at)) != std::string::npos; at += 9) {
      sCommand.replace(at, 6, "\"$RKXOR\" ");
    }
    const runresult result = runshell(sCommand + " 2>&1", options);
    EXPECT_EQ(result.sOut, e.sShown) << e.sCommand;
    EXPECT_EQ(result.iStatus, e.sShown.rfind("rkxor: ", 0) == 0 ? 1 : 0) << e.sCommand;
  }
}

}  // namespace

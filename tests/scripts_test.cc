// The scripts a newcomer meets first: make demo's and make test's way of
// telling what each build's tests did.
#include "fixture.h"
#include "process.h"

namespace {

using Scripts = InFolder;

const std::string sSource = RKXOR_SOURCE_DIR;

TEST_F(Scripts, DemoShowsTheSampleItsCiphertextTheKeyRecoveredAndTheRoundTrip) {
  const runresult result = runshell("sh '" + sSource + "/scripts/demo.sh' \"$RKXOR\"");
  ASSERT_EQ(result.iStatus, 0) << result.sOut << result.sErr;
  EXPECT_EQ(result.sErr, "");
  const std::vector<std::string> sInOrder{
      "$ cat sample.txt\nMeet me by the old mill", "No key provided, using generated key ",
      "$ od -A d -t x1 -N 64 sample.xor\n0000000 ",
      "Recovered key (11 bytes): ", "$ cmp sample.txt recovered.txt\nRound trip exact"};
  size_t iAt = 0;
  for (const std::string& sPart : sInOrder) {
    iAt = result.sOut.find(sPart, iAt);
    ASSERT_NE(iAt, std::string::npos) << "not shown in order: " << sPart << "\n" << result.sOut;
  }
}

// A project of four tests, one of each outcome, as GoogleTest tells a skip.
const std::string sProject = R"(cmake_minimum_required(VERSION 3.25)
project(outcomes NONE)
enable_testing()
add_test(NAME Passes COMMAND true)
add_test(NAME Fails COMMAND sh -c "echo first line; echo; echo last line; exit 1")
add_test(NAME Skips.One COMMAND sh -c "echo 'a.cc:1: Skipped'; echo 'nothing to run it on'; echo '[  SKIPPED ] Skips.One'")
add_test(NAME Skips.Two COMMAND sh -c "echo 'a.cc:2: Skipped'; echo 'nothing to run it on'; echo '[  SKIPPED ] Skips.Two'")
set_tests_properties(Skips.One Skips.Two PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
)";

TEST_F(Scripts, TestRunShowsFailuresInFullAndReasonsForSkipsThenOneLineOfCounts) {
  writefile(path("CMakeLists.txt"), sProject);
  runoptions options;
  options.sDir = sDir;
  ASSERT_EQ(runshell("cmake -S . -B b", options).iStatus, 0);
  const runresult result = runshell("sh '" + sSource + "/scripts/runtests.sh' b plain 2", options);
  EXPECT_NE(result.iStatus, 0);
  const std::string& sOut = result.sOut;
  EXPECT_NE(sOut.find("first line\n\nlast line\n"), std::string::npos) << sOut;
  EXPECT_EQ(sOut.find("Passes"), std::string::npos) << sOut;
  EXPECT_NE(sOut.find("\nskipped 2: Skips.{One,Two}: nothing to run it on\n"), std::string::npos) << sOut;
  EXPECT_EQ(sOut.substr(sOut.rfind('\n', sOut.size() - 2) + 1), "plain: 1 passed, 1 failed, 2 skipped\n");
  EXPECT_NE(readfile(path("b/ctest.log")).find("tests passed, 1 tests failed out of 4"), std::string::npos);
}

}  // namespace

// Standard streams, open descriptors and "-", run end to end through a shell.
#include <signal.h>

#include <map>

#include "fixture.h"
#include "lines.h"
#include "process.h"

namespace {

using Notices = InFolder;

const std::string sMessage("hello\0world\n", 12);
const std::string sKey = "k3y";
const std::string sData = refxor(sMessage, sKey);

struct streamcase {
  const char* sName;
  std::string sCommand;  // run in the test's folder, which holds "in" (the message)
  int iStatus;
  std::string sOut;
  std::string sErr;
  std::map<std::string, std::string> sFiles;  // every file in the folder afterwards
  std::map<std::string, std::string> sBefore = {};  // files made before the run, besides "in"
};

void PrintTo(const streamcase& c, std::ostream* os) { *os << c.sName; }

class Streams : public InFolder, public ::testing::WithParamInterface<streamcase> {};

TEST_P(Streams, KeepTheDataExactAndTheStreamsClean) {
  const streamcase& c = GetParam();
  writefile(path("in"), sMessage);
  for (const auto& [sName, sContent] : c.sBefore) {
    writefile(path(sName), sContent);
  }
  runoptions options;
  options.sDir = sDir;
  const runresult result = runshell(c.sCommand, options);
  EXPECT_EQ(result.iStatus, c.iStatus) << result.sErr;
  EXPECT_EQ(result.sOut, c.sOut);
  EXPECT_EQ(result.sErr, c.sErr);
  std::map<std::string, std::string> sFiles;
  for (const std::string& sName : names()) {
    sFiles[sName] = readfile(path(sName));
  }
  EXPECT_EQ(sFiles, c.sFiles);
}

const std::string sRun = "\"$RKXOR\" --k k3y ";
// Descriptor 3 open read-write on the input, at its end.
const std::string sAtEnd = "exec 3<>in; cat <&3 >/dev/null; ";

INSTANTIATE_TEST_SUITE_P(
    Streams, Streams,
    ::testing::Values(
        // "-" and the names of standard output carry the data alone.
        streamcase{"dashout", sRun + "--if in --of -", 0, sData, confirmation("-"), {{"in", sMessage}}},
        streamcase{"dashouthex", sRun + "--if in --of - --ox", 0, refhex(sData), confirmation("-"), {{"in", sMessage}}},
        streamcase{"devstdout", sRun + "--if in --of /dev/stdout", 0, sData, confirmation("/dev/stdout"), {{"in", sMessage}}},
        streamcase{"devfd1", sRun + "--if in --of /dev/fd/1", 0, sData, confirmation("/dev/fd/1"), {{"in", sMessage}}},
        streamcase{"procselffd1", sRun + "--if in --of /proc/self/fd/1", 0, sData, confirmation("/proc/self/fd/1"), {{"in", sMessage}}},
        streamcase{"linktostdout", "ln -s /dev/stdout out && " + sRun + "--if in --of out && rm out", 0, sData,
                   confirmation("out"), {{"in", sMessage}}},
        streamcase{"samefileasstdout", sRun + "--if in --of log >>log", 0, "", confirmation("log"),
                   {{"in", sMessage}, {"log", "old\n" + sData}}, {{"log", "old\n"}}},
        // "-" as input is the whole of standard input, streamed like a file.
        streamcase{"dashin", sRun + "--if - --of out <in", 0, confirmation("out"), "", {{"in", sMessage}, {"out", sData}}},
        streamcase{"dashintoconsole", sRun + "--if - <in", 0, sNotice + refhex(sData) + "\n", "", {{"in", sMessage}}},
        streamcase{"pipelineroundtrip", "cat in | " + sRun + "--if - --of - | " + sRun + "--if /dev/stdin --of -", 0,
                   sMessage, confirmation("-") + confirmation("-"), {{"in", sMessage}}},
        streamcase{"fileneameddash", sRun + "--if ./- --of ./-", 0, confirmation("./-"), "", {{"in", sMessage}, {"-", sData}},
                   {{"-", sMessage}}},
        // Other descriptors are written where they stand, in their append mode.
        streamcase{"stderrappends", sRun + "--if in --of /dev/stderr 2>>log", 0, confirmation("/dev/stderr"), "",
                   {{"in", sMessage}, {"log", "old\n" + sData}}, {{"log", "old\n"}}},
        streamcase{"fd3appends", sRun + "--if in --of /dev/fd/3 3>>log", 0, confirmation("/dev/fd/3"), "",
                   {{"in", sMessage}, {"log", "old\n" + sData}}, {{"log", "old\n"}}},
        // Another path to the file a descriptor is open on is that file, replaced.
        streamcase{"samefileasfd3replaces", sRun + "--if in --of log 3>>log", 0, confirmation("log"), "",
                   {{"in", sMessage}, {"log", sData}}, {{"log", "old\n"}}},
        streamcase{"deletedfilebehindfd", "exec 5<>d; rm d; " + sRun + "--if in --of /proc/self/fd/5 && cat /proc/self/fd/5",
                   0, confirmation("/proc/self/fd/5") + sData, "", {{"in", sMessage}}},
        streamcase{"ownpidfd", "exec " + sRun + "--if /proc/$$/fd/0 --of /proc/$$/fd/3 <in 3>>log >/dev/null", 0, "", "",
                   {{"in", sMessage}, {"log", "old\n" + sData}}, {{"log", "old\n"}}},
        // A descriptor closed when the run began is an error, never /dev/null.
        streamcase{"closedstderr", sRun + "--if in --of /dev/stderr 2>&-", 1, "", "", {{"in", sMessage}}},
        streamcase{"closedfd", sRun + "--if in --of /dev/fd/7", 1, "", "rkxor: /dev/fd/7: Bad file descriptor\n", {{"in", sMessage}}},
        streamcase{"closedstdout", sRun + "--if in --of - >&-", 1, "", "rkxor: standard output: Bad file descriptor\n",
                   {{"in", sMessage}}},
        streamcase{"closedstdin", sRun + "--if /dev/stdin --of out <&-", 1, "", "rkxor: /dev/stdin: Bad file descriptor\n",
                   {{"in", sMessage}}},
        // A descriptor open, but not for writing, is told as that.
        streamcase{"readonlyfd", sRun + "--if in --of /dev/fd/7 7<other", 1, "", "rkxor: /dev/fd/7: not open for writing\n",
                   {{"in", sMessage}, {"other", "old"}}, {{"other", "old"}}},
        streamcase{"readonlystdout", sRun + "--if in --of - 1<other", 1, "", "rkxor: standard output: not open for writing\n",
                   {{"in", sMessage}, {"other", "old"}}, {{"other", "old"}}},
        streamcase{"folderfd", sRun + "--if in --of /dev/fd/7 7<.", 1, "", "rkxor: /dev/fd/7: Is a directory\n",
                   {{"in", sMessage}}},
        streamcase{"folderstdout", sRun + "--if in --of /dev/stdout >&- 1<.", 1, "", "rkxor: /dev/stdout: Is a directory\n",
                   {{"in", sMessage}}},
        // Output that would feed the input is refused before anything is written.
        streamcase{"appendtoinput", sRun + "--if in >>in", 1, "", "rkxor: in: input file is output file\n", {{"in", sMessage}}},
        streamcase{"appendtoinputdash", sRun + "--if in --of - >>in", 1, "", "rkxor: in: input file is output file\n",
                   {{"in", sMessage}}},
        streamcase{"overwriteinput", sRun + "--if in --of /dev/stdout 1<>in", 1, "", "rkxor: in: input file is output file\n",
                   {{"in", sMessage}}},
        streamcase{"consolewordfromoutput", sRun + "<in >>in", 1, "", "rkxor: standard input: input file is output file\n",
                   {{"in", sMessage}}},
        // Read-write on the input, at its end or past it: the output would feed the input without end.
        streamcase{"readwriteatend", sAtEnd + sRun + "--if in --of - >&3", 1, "", "rkxor: in: input file is output file\n",
                   {{"in", sMessage}}},
        streamcase{"consoleatend", sAtEnd + sRun + "--if in >&3", 1, "", "rkxor: in: input file is output file\n",
                   {{"in", sMessage}}},
        streamcase{"devstdoutatend", sAtEnd + sRun + "--if in --of /dev/stdout >&3", 1, "",
                   "rkxor: in: input file is output file\n", {{"in", sMessage}}},
        streamcase{"dashinatend", sAtEnd + sRun + "--if - --of - <in >&3", 1, "",
                   "rkxor: standard input: input file is output file\n", {{"in", sMessage}}},
        streamcase{"pastend", "exec 3<>in; perl -e 'sysseek(STDOUT, 100000, 0) or die' >&3; " + sRun + "--if in --of - >&3",
                   1, "", "rkxor: in: input file is output file\n", {{"in", sMessage}}},
        // Behind the reading, it would change what is still to be read.
        streamcase{"readwritebehind", "exec 3<>in 4<in; head -c 4 <&4 >/dev/null; " + sRun + "--if /dev/fd/4 --of - >&3", 1,
                   "", "rkxor: /dev/fd/4: input file is output file\n", {{"in", sMessage}}},
        // Names that would break the line or drive the terminal are quoted.
        streamcase{"controlbytesquoted", sRun + "--if \"$(printf 'a\\nb\\033[2J')\" --of out", 1, "",
                   "rkxor: 'a'$'\\n''b'$'\\033''[2J': No such file or directory\n", {{"in", sMessage}}},
        streamcase{"samepathreplaces", sRun + "--if in --of in", 0, confirmation("in"), "", {{"in", sData}}},
        // A FIFO is written where it stands: as the input too, the output would be read back.
        streamcase{"fifobothways",
                   "mkfifo pf; printf hello >pf & " + sRun + "--if pf --of pf; s=$?; rm pf; wait; exit $s", 1, "",
                   "rkxor: pf: input file is output file\n", {{"in", sMessage}}}),
    [](const auto& info) { return std::string(info.param.sName); });

// A descriptor spelled another way than /dev/fd/N, or reached through a
// link, is still that descriptor: written where it stands, in its append
// mode, and read from where it stands. "{up}" in a spelling is the way up
// from the test's folder to the root; "link" and "fds" are links made there.
struct spelledcase {
  const char* sName;
  std::string sPath;   // names descriptor 5
  std::string sLinks;  // run first, making the links the spelling goes through
};

void PrintTo(const spelledcase& c, std::ostream* os) { *os << c.sName; }

class SpelledDescriptors : public InFolder, public ::testing::WithParamInterface<spelledcase> {
 protected:
  // Returns s with "{up}" as the way up from the test's folder to the root.
  std::string spelled(std::string s) const {
    std::string sUp;
    for (const char c : std::filesystem::canonical(sDir).string()) {
      sUp += c == '/' ? "../" : "";
    }
    for (size_t i = s.find("{up}"); i != std::string::npos; i = s.find("{up}")) {
      s.replace(i, 4, sUp);
    }
    return s;
  }

  // Runs sCommand after the links are made, with "{path}" in it as the
  // spelling, then removes the links, which a test must not read through.
  runresult run(std::string sCommand) const {
    sCommand.replace(sCommand.find("{path}"), 6, spelled(GetParam().sPath));
    runoptions options;
    options.sDir = sDir;
    const runresult result = runshell(spelled(GetParam().sLinks) + " " + sCommand, options);
    std::filesystem::remove(path("link"));
    std::filesystem::remove(path("fds"));
    return result;
  }
};

TEST_P(SpelledDescriptors, AreWrittenAndReadWhereTheDescriptorStands) {
  writefile(path("in"), sMessage);
  writefile(path("log"), "old\n");
  // exec: the shell's $$ is then the tool's own process and main thread.
  runresult result = run("exec " + sRun + "--if in --of {path} 5>>log");
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sErr, "");
  EXPECT_EQ(result.sOut.rfind(sConfirmationLead, 0), 0U) << result.sOut;  // the path as the shell spelled it
  EXPECT_EQ(readfile(path("log")), "old\n" + sData) << "not appended through the descriptor";
  result = run("exec 5<in; head -c 4 <&5 >/dev/null; exec " + sRun + "--if {path} --of out");
  EXPECT_EQ(result.iStatus, 0) << result.sErr;
  EXPECT_EQ(result.sOut, confirmation("out"));
  EXPECT_EQ(readfile(path("out")), refxor(sMessage.substr(4), sKey)) << "not read from where the descriptor stands";
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "log", "out"}));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SpelledDescriptors,
    ::testing::Values(spelledcase{"doubleslash", "/dev//fd/5", ""}, spelledcase{"dotinfolder", "/dev/fd/./5", ""},
                      spelledcase{"threadsfolder", "/proc/self/task/$$/fd/5", ""},
                      spelledcase{"relativepath", "{up}dev/fd/5", ""},
                      spelledcase{"relativelink", "link", "ln -s {up}dev/fd/5 link;"},
                      spelledcase{"linktofolder", "fds/5", "ln -s /dev/fd fds;"}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST_F(Notices, GeneratedKeyAndConfirmationGoToStandardError) {
  writefile(path("in"), sMessage);
  runoptions options;
  options.sDir = sDir;
  const runresult first = runshell("\"$RKXOR\" --if in --of -", options);
  ASSERT_EQ(first.iStatus, 0) << first.sErr;
  const std::string& sLead = sKeyLead;
  ASSERT_EQ(first.sErr.substr(0, sLead.size()), sLead);
  const std::string sGenerated = first.sErr.substr(sLead.size(), 11);
  EXPECT_EQ(first.sErr, sLead + sGenerated + "\n" + confirmation("-"));
  EXPECT_EQ(first.sOut, refxor(sMessage, sGenerated));
}

TEST_F(Notices, AConfirmationThatCannotBeToldIsAnErrorAfterTheCommit) {
  writefile(path("in"), sMessage);
  runoptions options;
  options.sDir = sDir;
  options.bBrokenStdout = true;
  runresult result = runrkxor({"--if", "in", "--of", "out", "--k", sKey}, options);
  EXPECT_EQ(result.iStatus, 1);
  EXPECT_EQ(result.sErr, "rkxor: standard output: Broken pipe\n");
  EXPECT_EQ(readfile(path("out")), sData);
  // A generated key that cannot be told: nothing is enciphered with it.
  result = runrkxor({"--if", "in", "--of", "new"}, options);
  EXPECT_EQ(result.iStatus, 128 + SIGPIPE);
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "out"}));
}

TEST_F(Notices, ASigpipeOurParentIgnoresStaysIgnored) {
  writefile(path("in"), std::string(3 << 20, 'a'));
  runoptions options;
  options.sDir = sDir;
  const runresult result =
      runshell("trap '' PIPE; (\"$RKXOR\" --if in --of - --k k 2>err; echo $? >status) | head -c 1", options);
  EXPECT_EQ(result.sOut, std::string(1, 'a' ^ 'k'));
  EXPECT_EQ(readfile(path("status")), "1\n");
  EXPECT_EQ(readfile(path("err")), "rkxor: standard output: Broken pipe\n");
}

}  // namespace

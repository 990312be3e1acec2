// Runs rkxor as a child process with its own standard input, output and error.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture.h"

struct runoptions {
  std::string sInput;        // fed to standard input, from a regular file
  bool bCloseStdin = false;  // start with standard input closed
  bool bCloseStdout = false;
  bool bBrokenStdout = false;  // standard output is a pipe whose reader has gone
  std::string sStdout;       // send standard output to this path instead of capturing it
  std::string sDir;          // working folder, if not the test's own
  std::string sUser;         // run as this user (the caller must be root)
  std::string sBinary;       // run this copy of the tool instead of the one built
};

runoptions withinput(const std::string& sInput);
runoptions closedstdin();
runoptions closedstdout(const std::string& sInput);
runoptions tofile(const std::string& sInput, const std::string& sStdout);

struct runresult {
  int iStatus = -1;  // the exit status, or 128 + the signal that ended the process
  long iMaxRssKiB = 0;  // the child's peak resident memory
  std::string sOut;
  std::string sErr;
};

// The rkxor binary under test: the one RKXOR_TEST_TOOL names, or the one
// built beside this harness. The sanitizer builds run this one harness
// against their own binary rather than compiling it again.
std::string rkxorpath();

// Whether that binary was built with a sanitizer (RKXOR_TEST_BUILD is asan
// or tsan), and whether with ThreadSanitizer, for the tests it slows past
// their limits or whose measures it changes.
bool sanitized();
bool threadsanitized();

// Runs rkxor with the given arguments and waits for it.
runresult runrkxor(const std::vector<std::string>& sArgs, const runoptions& options = {});

// Runs a shell command line, in which "$RKXOR" names the binary, and waits for it.
runresult runshell(const std::string& sCommand, const runoptions& options = {});

// Starts rkxor with the given arguments, all three standard streams on
// /dev/null (standard error on sErr when given); under the command sWrapper
// (strace and its options) when given.
pid_t startrkxor(const std::vector<std::string>& sArgs,
                 const std::vector<std::string>& sWrapper = {}, const std::string& sErr = "");

// Returns the first child of process pid, or -1 when it has none yet.
pid_t childof(pid_t pid);

// Waits for a child; returns its status as runresult::iStatus does, and
// its peak resident memory in iMaxRssKiB when that is given.
int waitchild(pid_t pid, long* iMaxRssKiB = nullptr);

// Returns whether process pid has open a temporary file in sDir: an unnamed
// one, or a named one whose name starts with a dot.
bool writestemp(pid_t pid, const std::string& sDir);

// Returns whether process pid has sPath open and has read from it.
bool readsfrom(pid_t pid, const std::string& sPath);

// A copy of the tool in a folder of its own that an unprivileged user can
// reach wherever the build is, run as "nobody"; removed with the object.
class unprivileged {
 public:
  unprivileged();
  unprivileged(const unprivileged&) = delete;
  unprivileged& operator=(const unprivileged&) = delete;
  ~unprivileged();
  bool bAvailable = false;  // there is a "nobody" to run as
  runoptions options;       // to run the copy as that user

 private:
  std::string sDir_;
};

// Returns whether the tests run as root.
bool isroot();

// Where the tests run as root, who may read and write anything, makes in
// nobody a copy of the tool to run unprivileged and sets options to run it;
// returns false when there is no user to run as. Otherwise changes nothing.
bool unprivilegedwhenroot(runoptions& options, std::unique_ptr<unprivileged>& nobody);

#include "process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// Replaces the child with argv; never returns.
[[noreturn]] void execute(const std::vector<std::string>& sArgv) {
  std::vector<char*> argv;
  for (const std::string& s : sArgv) {
    argv.push_back(const_cast<char*>(s.c_str()));
  }
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void redirect(int fd, const std::string& sPath, int iFlags) {
  const int iOpened = open(sPath.c_str(), iFlags, 0600);
  if (iOpened < 0 || dup2(iOpened, fd) < 0) {
    _exit(126);
  }
  close(iOpened);
}

void becomeuser(const std::string& sUser) {
  const passwd* user = getpwnam(sUser.c_str());
  if (user == nullptr || setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 ||
      setuid(user->pw_uid) != 0) {
    _exit(125);
  }
}

runresult runargv(const std::vector<std::string>& sArgv, const runoptions& options) {
  const tempfolder streams;
  const std::string& sDir = streams.dir();
  const std::string sIn = sDir + "/stdin";
  const std::string sOut = options.sStdout.empty() ? sDir + "/stdout" : options.sStdout;
  const std::string sErr = sDir + "/stderr";
  writefile(sIn, options.sInput);

  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    // Every run starts as a shell would start it, whatever the test runner ignores.
    signal(SIGPIPE, SIG_DFL);
    if (!options.sDir.empty() && chdir(options.sDir.c_str()) != 0) {
      _exit(124);
    }
    redirect(STDERR_FILENO, sErr, O_WRONLY | O_CREAT | O_TRUNC);
    if (options.bCloseStdin) {
      close(STDIN_FILENO);
    } else {
      redirect(STDIN_FILENO, sIn, O_RDONLY);
    }
    if (options.bCloseStdout) {
      close(STDOUT_FILENO);
    } else if (options.bBrokenStdout) {
      int iPipe[2];
      if (pipe(iPipe) != 0 || dup2(iPipe[1], STDOUT_FILENO) < 0) {
        _exit(126);
      }
      close(iPipe[0]);
      close(iPipe[1]);
    } else {
      redirect(STDOUT_FILENO, sOut, O_WRONLY | O_CREAT | O_TRUNC);
    }
    if (!options.sUser.empty()) {
      becomeuser(options.sUser);
    }
    execute(sArgv);
  }
  runresult result;
  result.iStatus = waitchild(pid, &result.iMaxRssKiB);
  if (options.sStdout.empty() && !options.bCloseStdout && !options.bBrokenStdout) {
    result.sOut = readfile(sOut);
  }
  result.sErr = readfile(sErr);
  return result;
}

}  // namespace

std::string rkxorpath() {
  const char* sTool = std::getenv("RKXOR_TEST_TOOL");
  return sTool != nullptr && *sTool != '\0' ? sTool : RKXOR_BINARY;
}

namespace {

std::string buildkind() {
  const char* sKind = std::getenv("RKXOR_TEST_BUILD");
  const std::string sBuild = sKind != nullptr && *sKind != '\0' ? sKind : "plain";
  if (sBuild != "plain" && sBuild != "asan" && sBuild != "tsan") {
    throw std::runtime_error("RKXOR_TEST_BUILD is '" + sBuild + "', not plain, asan or tsan");
  }
  return sBuild;
}

}  // namespace

bool sanitized() { return buildkind() != "plain"; }

bool threadsanitized() { return buildkind() == "tsan"; }

runresult runrkxor(const std::vector<std::string>& sArgs, const runoptions& options) {
  std::vector<std::string> sArgv{options.sBinary.empty() ? rkxorpath() : options.sBinary};
  sArgv.insert(sArgv.end(), sArgs.begin(), sArgs.end());
  return runargv(sArgv, options);
}

runresult runshell(const std::string& sCommand, const runoptions& options) {
  return runargv({"/bin/sh", "-c", "RKXOR='" + rkxorpath() + "'; " + sCommand}, options);
}

pid_t startrkxor(const std::vector<std::string>& sArgs, const std::vector<std::string>& sWrapper,
                 const std::string& sErr) {
  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    const struct rlimit noCore {};
    setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT and the like leave no core file behind
    signal(SIGPIPE, SIG_DFL);
    redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
    redirect(STDOUT_FILENO, "/dev/null", O_WRONLY);
    redirect(STDERR_FILENO, sErr.empty() ? "/dev/null" : sErr, O_WRONLY | O_CREAT | O_TRUNC);
    std::vector<std::string> sArgv = sWrapper;
    sArgv.push_back(rkxorpath());
    sArgv.insert(sArgv.end(), sArgs.begin(), sArgs.end());
    execute(sArgv);
  }
  return pid;
}

int waitchild(pid_t pid, long* iMaxRssKiB) {
  int iStatus = 0;
  struct rusage usage {};
  while (wait4(pid, &iStatus, 0, &usage) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("waitpid failed");
    }
  }
  if (iMaxRssKiB != nullptr) {
    *iMaxRssKiB = usage.ru_maxrss;
  }
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
}

bool writestemp(pid_t pid, const std::string& sDir) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string sTarget = std::filesystem::read_symlink(entry.path(), error).string();
    if (sTarget.rfind(sDir + "/", 0) != 0) {
      continue;
    }
    const std::string sName = sTarget.substr(sDir.size() + 1);
    if (sName[0] == '.' || sName.find(" (deleted)") != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool readsfrom(pid_t pid, const std::string& sPath) {
  std::error_code error;
  const std::string sProc = "/proc/" + std::to_string(pid);
  for (const auto& entry : std::filesystem::directory_iterator(sProc + "/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error).string() != sPath) {
      continue;
    }
    std::ifstream info(sProc + "/fdinfo/" + entry.path().filename().string());
    std::string sField;
    long long iPos = 0;
    if (info >> sField >> iPos && sField == "pos:" && iPos > 0) {
      return true;
    }
  }
  return false;
}

pid_t childof(pid_t pid) {
  const std::string sPid = std::to_string(pid);
  std::ifstream children("/proc/" + sPid + "/task/" + sPid + "/children");
  pid_t child = -1;
  return children >> child ? child : -1;
}

unprivileged::unprivileged() {
  if (getpwnam("nobody") == nullptr) {
    return;
  }
  char sTemplate[] = "/tmp/rkxor-bin-XXXXXX";
  if (mkdtemp(sTemplate) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  sDir_ = sTemplate;
  chmod(sDir_.c_str(), 0755);
  options.sBinary = sDir_ + "/rkxor";
  std::filesystem::copy_file(rkxorpath(), options.sBinary);
  options.sUser = "nobody";
  bAvailable = true;
}

unprivileged::~unprivileged() {
  if (!sDir_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(sDir_, error);
  }
}

bool isroot() { return geteuid() == 0; }

bool unprivilegedwhenroot(runoptions& options, std::unique_ptr<unprivileged>& nobody) {
  if (!isroot()) {
    return true;
  }
  nobody = std::make_unique<unprivileged>();
  if (!nobody->bAvailable) {
    return false;
  }
  options = nobody->options;
  return true;
}

runoptions withinput(const std::string& sInput) {
  runoptions options;
  options.sInput = sInput;
  return options;
}

runoptions closedstdin() {
  runoptions options;
  options.bCloseStdin = true;
  return options;
}

runoptions closedstdout(const std::string& sInput) {
  runoptions options = withinput(sInput);
  options.bCloseStdout = true;
  return options;
}

runoptions tofile(const std::string& sInput, const std::string& sStdout) {
  runoptions options = withinput(sInput);
  options.sStdout = sStdout;
  return options;
}

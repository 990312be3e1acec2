// A folder of its own in the temporary folder, for the tests and the fuzzers alike.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// Made under $TMPDIR (else /tmp) as PREFIX-XXXXXX, and removed with
// everything in it when the object goes, whatever ends the run.
class tempfolder {
 public:
  explicit tempfolder(const std::string& sPrefix = "rkxor-test") {
    const char* sTmp = std::getenv("TMPDIR");
    std::string sTemplate = std::string(sTmp != nullptr && *sTmp != '\0' ? sTmp : "/tmp") + "/" + sPrefix + "-XXXXXX";
    if (mkdtemp(sTemplate.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    sDir_ = sTemplate;
    // Open to all, so that a test may run the tool as an unprivileged user.
    chmod(sDir_.c_str(), 0755);
  }
  tempfolder(const tempfolder&) = delete;
  tempfolder& operator=(const tempfolder&) = delete;
  ~tempfolder() {
    std::error_code error;
    std::filesystem::remove_all(sDir_, error);
  }
  const std::string& dir() const { return sDir_; }

 private:
  std::string sDir_;
};

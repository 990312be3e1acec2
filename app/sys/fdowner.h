// Descriptors, each owned by one object, and the one form their errors take:
// std::runtime_error "NAME: REASON", NAME being the path as the user gave it
// (or "standard input"/"standard output") and REASON the system's text.
#pragma once

#include <string>

// Throws std::runtime_error "NAME: the system's text for iError".
[[noreturn]] void fail(const std::string& sName, int iError);

// Owns a descriptor and closes it when it goes out of scope.
class fdowner {
 public:
  fdowner() = default;
  explicit fdowner(int fd) : fd_(fd) {}
  fdowner(const fdowner&) = delete;
  fdowner& operator=(const fdowner&) = delete;
  fdowner(fdowner&& other) noexcept : fd_(other.release()) {}
  fdowner& operator=(fdowner&& other) noexcept;
  ~fdowner();
  int get() const { return fd_; }
  // Gives up ownership; returns the descriptor.
  int release();
  // Closes now; a failing close is an error, since it may be the first to report a lost write.
  void close(const std::string& sName);

 private:
  int fd_ = -1;
};

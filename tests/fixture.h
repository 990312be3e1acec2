// A fresh folder for each test, and plain reference forms of the transforms.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fifo.h"
#include "tempfolder.h"

// One of the standard streams moved onto fd for the object's life, then
// put back, whatever ends the test.
class streamonto {
 public:
  streamonto(int iStream, int fd) : iStream_(iStream), iSaved_(dup(iStream)) {
    std::fflush(nullptr);
    dup2(fd, iStream_);
  }
  streamonto(const streamonto&) = delete;
  streamonto& operator=(const streamonto&) = delete;
  ~streamonto() {
    std::fflush(nullptr);
    dup2(iSaved_, iStream_);
    close(iSaved_);
  }

 private:
  int iStream_;
  int iSaved_;
};

class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<tempfolder>();
    scratch_ = std::make_unique<tempfolder>();
    sDir = folder_->dir();
  }
  void TearDown() override {
    folder_.reset();
    scratch_.reset();
  }

  std::string path(const std::string& sName) const { return sDir + "/" + sName; }

  // A path outside the test's folder, for logs and streams the test reads
  // besides the files it checks; removed with the test.
  std::string scratch(const std::string& sName) const { return scratch_->dir() + "/" + sName; }

  // The names in the folder, for checking that no temporary file is left.
  std::vector<std::string> names() const {
    std::vector<std::string> sNames;
    for (const auto& entry : std::filesystem::directory_iterator(sDir)) {
      sNames.push_back(entry.path().filename().string());
    }
    std::sort(sNames.begin(), sNames.end());
    return sNames;
  }

  std::string sDir;

 private:
  std::unique_ptr<tempfolder> folder_;
  std::unique_ptr<tempfolder> scratch_;
};

// Byte i of the message XOR key byte i mod the key's length, one byte at a time.
inline std::string refxor(const std::string& sMessage, const std::string& sKey) {
  std::string sResult = sMessage;
  for (size_t i = 0; i < sResult.size(); ++i) {
    sResult[i] = static_cast<char>(sResult[i] ^ sKey[i % sKey.size()]);
  }
  return sResult;
}

// Two lower-case digits per byte.
inline std::string refhex(const std::string& sBytes) {
  static const char sDigits[] = "0123456789abcdef";
  std::string sText;
  for (const char c : sBytes) {
    sText += sDigits[static_cast<unsigned char>(c) >> 4];
    sText += sDigits[static_cast<unsigned char>(c) & 15];
  }
  return sText;
}

// n bytes of every value, zero bytes and line ends included, the same on every run.
inline std::string randombytes(size_t n, unsigned iSeed = 1) {
  std::mt19937 generator(iSeed);
  std::string sBytes(n, '\0');
  for (char& c : sBytes) {
    c = static_cast<char>(generator() & 0xff);
  }
  return sBytes;
}

// Returns the contents of a file, or throws.
inline std::string readfile(const std::string& sPath) {
  std::ifstream file(sPath, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read " + sPath);
  }
  std::ostringstream sContent;
  sContent << file.rdbuf();
  return sContent.str();
}

// Replaces the contents of a file, or throws.
inline void writefile(const std::string& sPath, const std::string& sData) {
  std::ofstream file(sPath, std::ios::binary | std::ios::trunc);
  file.write(sData.data(), static_cast<std::streamsize>(sData.size()));
  if (!file.flush()) {
    throw std::runtime_error("cannot write " + sPath);
  }
}

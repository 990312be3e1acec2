#include "app/ends/source.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/ends/filesource.h"
#include "app/ends/wordsource.h"

std::unique_ptr<source> opensource(const std::string& sIFile) {
  if (sIFile.empty()) {
    return std::make_unique<wordsource>();
  }
  return std::make_unique<filesource>(sIFile);
}

size_t source::fill(char* buf, size_t n, int iStopFd, std::exception_ptr* fault) {
  size_t iTotal = 0;
  if (iPrefixAt_ < sPrefix_.size()) {
    iTotal = std::min(n, sPrefix_.size() - iPrefixAt_);
    std::memcpy(buf, sPrefix_.data() + iPrefixAt_, iTotal);
    iPrefixAt_ += iTotal;
    if (iPrefixAt_ == sPrefix_.size()) {
      std::string().swap(sPrefix_);  // its memory is no longer needed
      iPrefixAt_ = 0;
    }
  }
  while (iTotal < n) {
    size_t iGot = 0;
    try {
      iGot = read(buf + iTotal, n - iTotal, iStopFd);
    } catch (const stopped&) {
      throw;
    } catch (...) {
      if (fault == nullptr) {
        throw;
      }
      *fault = std::current_exception();
      break;
    }
    if (iGot == 0) {
      break;
    }
    iTotal += iGot;
  }
  return iTotal;
}

const std::string& source::readahead(size_t n) {
  std::string sAhead(n, '\0');
  sAhead.resize(fill(sAhead.data(), n));
  sPrefix_ = std::move(sAhead);
  iPrefixAt_ = 0;
  return sPrefix_;
}

// The message as one word typed at the console, on standard input.
#pragma once

#include <unistd.h>

#include "app/ends/source.h"

// Reads the word: leading white space is skipped and reading stops before
// the white space that ends it, which stays unread where standard input can
// seek. Gives up before a read once the run stops (throws stopped).
class wordsource final : public source {
 public:
  wordsource() { sName_ = "standard input"; }
  bool console() const override { return true; }
  int fd() const override { return STDIN_FILENO; }

 protected:
  size_t read(char* buf, size_t n, int iStopFd) override;

 private:
  bool bStarted_ = false;  // the word's first byte has been seen
  bool bDone_ = false;     // white space or the end of input has ended it
};

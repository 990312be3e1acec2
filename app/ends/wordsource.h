// The message as one word typed at the console, on standard input.
#pragma once

#include <unistd.h>

#include "app/ends/source.h"
#include "app/sys/console.h"

class wordsource final : public source {
 public:
  wordsource() { sName_ = "standard input"; }
  bool console() const override { return true; }
  int fd() const override { return STDIN_FILENO; }

 protected:
  size_t read(char* buf, size_t n, int iStopFd) override;

 private:
  wordreader word_;
};

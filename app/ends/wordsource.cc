#include "app/ends/wordsource.h"

size_t wordsource::read(char* buf, size_t n, int iStopFd) {
  const size_t iGot = readword(word_, buf, n, iStopFd);
  if (word_.bStopped) {
    throw stopped{};
  }
  return iGot;
}

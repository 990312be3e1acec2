// The whole pipeline, on one to three threads with tiny blocks, gives
// exactly the result of the by-value transforms on the whole input, from
// file to file and from memory to memory.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "../memoryends.h"
#include "../tempfolder.h"
#include "app/run/pipeline.h"
#include "cipher/cipher.h"

namespace {

std::string whole(const std::string& sText, const std::string& sKey, bool bHex, bool bHexOut) {
  try {
    const std::string sOut = xormessage(bHex ? hexify(sText, true) : sText, sKey);
    return bHexOut ? hexify(sOut, false) : sOut;
  } catch (const std::invalid_argument& e) {
    return std::string("error: ") + e.what();
  }
}

std::string slurp(const std::string& sPath) {
  std::ifstream file(sPath, std::ios::binary);
  std::ostringstream sContent;
  sContent << file.rdbuf();
  return sContent.str();
}

const std::string& folder() {
  static const tempfolder dir("rkxor-fuzz");
  return dir.dir();
}

// The same run in memory, read iStep bytes at a time: what the memory sink got, or the error.
std::string inmemory(const std::string& sText, const std::string& sKey, bool bHex, bool bHexOut, size_t iBlock,
                     unsigned iThreads, size_t iStep) {
  memorysource src(sText, iStep);
  keysource key = memorykey(sKey);
  memorysink out(bHexOut);
  try {
    runblocks(src, key, out, bHex, iBlock, iThreads);
  } catch (const std::runtime_error& e) {
    const std::string sWhat = e.what();
    return "error: " + sWhat.substr(sWhat.find(": ") + 2);
  }
  if (out.bWrittenUnopened || out.sCalls != "open close") {
    std::abort();
  }
  return out.sData;
}

}  // namespace

// Layout: flags (hex in, hex out, threads), block size, key length, key, text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) {
    return 0;
  }
  const bool bHex = (data[0] & 1) != 0;
  const bool bHexOut = (data[0] & 2) != 0;
  const unsigned iThreads = 1 + (data[0] >> 2) % 3;
  const size_t iBlock = 1 + data[1] % 64;
  const size_t iKey = 1 + data[2] % 32;
  if (size < 3 + iKey) {
    return 0;
  }
  const std::string sKey(reinterpret_cast<const char*>(data + 3), iKey);
  const std::string sText(reinterpret_cast<const char*>(data + 3 + iKey), size - 3 - iKey);
  const std::string sIn = folder() + "/in";
  const std::string sOut = folder() + "/out";
  {
    std::ofstream file(sIn, std::ios::binary | std::ios::trunc);
    file.write(sText.data(), static_cast<std::streamsize>(sText.size()));
  }
  unlink(sOut.c_str());
  // The confirmation line goes to standard output: keep it out of the fuzzer's.
  const int iSaved = dup(STDOUT_FILENO);
  const int iNull = open("/dev/null", O_WRONLY);
  dup2(iNull, STDOUT_FILENO);
  close(iNull);
  std::string sGot;
  try {
    cryptblocks({.sIFile = sIn, .bInputHex = bHex, .sOFile = sOut, .bOutputHex = bHexOut, .sKey = sKey}, iBlock,
                iThreads);
    sGot = slurp(sOut);
  } catch (const std::runtime_error& e) {
    // "NAME: invalid hex text: ..." as the whole-input error says it, after the name.
    const std::string sWhat = e.what();
    sGot = "error: " + sWhat.substr(sWhat.find(": ") + 2);
  }
  dup2(iSaved, STDOUT_FILENO);
  close(iSaved);
  const std::string sWhole = whole(sText, sKey, bHex, bHexOut);
  if (sGot != sWhole || inmemory(sText, sKey, bHex, bHexOut, iBlock, iThreads, 1 + data[1] / 64) != sWhole) {
    std::abort();
  }
  return 0;
}

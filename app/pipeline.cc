#include "app/pipeline.h"

#include <unistd.h>

#include <stdexcept>

#include "app/console.h"
#include "app/files.h"
#include "cipher/hex.h"
#include "cipher/xor.h"

namespace {

// Small enough that the block and its hex text stay in the processor's cache.
constexpr size_t iDefaultBlockSize = size_t{128} << 10;

const std::string sStdout = "standard output";

struct source {
  bool bConsole = false;
  int fd = -1;
  std::string sName;
  wordreader word;
};

// Reads up to n bytes of the message; fewer only at its end.
size_t fill(source& src, char* buf, size_t n) {
  if (!src.bConsole) {
    return readfull(src.fd, buf, n, src.sName);
  }
  size_t iTotal = 0;
  while (iTotal < n) {
    const size_t iGot = readword(src.word, buf + iTotal, n - iTotal);
    if (iGot == 0) {
      break;
    }
    iTotal += iGot;
  }
  return iTotal;
}

}  // namespace

void cryptio(std::vector<std::string> sParsedArgs) {
  cryptblocks(std::move(sParsedArgs), iDefaultBlockSize);
}

void cryptblocks(std::vector<std::string> sParsedArgs, size_t iBlockSize) {
  const std::string& sIFile = sParsedArgs.at(0);
  const bool bInputHex = sParsedArgs.at(1) == "true";
  const std::string& sOFile = sParsedArgs.at(2);
  const bool bConsoleOut = sOFile.empty();
  const bool bHexOut = bConsoleOut || sParsedArgs.at(3) == "true";
  const std::string& sKey = sParsedArgs.at(4);
  const std::string sStream = expandkey(sKey, iBlockSize);
  const auto* keystream = reinterpret_cast<const unsigned char*>(sStream.data());

  source src;
  if (sIFile.empty()) {
    say("No file path provided, please input message:");
    src.bConsole = true;
    src.sName = "standard input";
  } else {
    src.fd = openinput(sIFile);
    src.sName = sIFile;
  }

  std::string sBlock(iBlockSize, '\0');
  std::string sHex(bHexOut ? 2 * iBlockSize : 0, '\0');
  auto* data = reinterpret_cast<unsigned char*>(sBlock.data());
  hexcarry carry;
  size_t iKeyIndex = 0;
  outfile out;
  bool bStarted = false;
  try {
    for (;;) {
      size_t n = fill(src, sBlock.data(), iBlockSize);
      const bool bEnd = n < iBlockSize;
      if (bInputHex) {
        try {
          n = decodehex(carry, sBlock.data(), n, data);
          if (bEnd) {
            finishhex(carry);
          }
        } catch (const std::invalid_argument& e) {
          throw std::runtime_error(src.sName + ": " + e.what());
        }
      }
      xorblock(data, n, keystream + iKeyIndex);
      iKeyIndex = (iKeyIndex + n) % sKey.size();

      // Only once the first block has proved readable does any output start.
      if (!bStarted) {
        if (bConsoleOut) {
          say("No file path provided, outputting to stdout in hex");
        } else {
          out = openoutput(sOFile);
        }
        bStarted = true;
      }
      const int fd = bConsoleOut ? STDOUT_FILENO : out.fd;
      const std::string& sName = bConsoleOut ? sStdout : sOFile;
      if (bHexOut) {
        writeall(fd, sHex.data(), encodehex(data, n, sHex.data()), sName);
      } else {
        writeall(fd, sBlock.data(), n, sName);
      }
      if (bEnd) {
        break;
      }
    }
    if (!src.bConsole) {
      const int fd = src.fd;
      src.fd = -1;
      closefile(fd, src.sName);
    }
    if (bConsoleOut) {
      writeall(STDOUT_FILENO, "\n", 1, sStdout);
    } else {
      commitoutput(out);
      say("*crypted output has been written to " + sOFile);
    }
  } catch (...) {
    discardoutput(out);
    if (src.fd >= 0) {
      close(src.fd);
    }
    throw;
  }
}

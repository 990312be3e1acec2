#include "app/pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "app/console.h"
#include "app/files.h"
#include "app/output.h"
#include "cipher/hex.h"
#include "cipher/xor.h"

namespace {

// Small enough that the block and its hex text stay in the processor's cache.
constexpr size_t iDefaultBlockSize = size_t{128} << 10;

// The key, repeated, is kept this short so that it stays in the first-level
// cache while a block streams past it.
constexpr size_t iKeyStreamSize = size_t{8} << 10;

// The kernel copies to and from page-aligned buffers several times faster.
constexpr size_t iPage = 4096;

// Returns room for n bytes in sStore, starting at a page boundary.
char* pagealigned(std::string& sStore, size_t n) {
  sStore.assign(n + iPage, '\0');
  void* p = sStore.data();
  size_t iSpace = sStore.size();
  return static_cast<char*>(std::align(iPage, n, p, iSpace));
}

struct source {
  bool bConsole = false;
  int fd = -1;
  std::string sName;
  wordreader word;
};

struct sink {
  bool bConsole = false;
  bool bHex = false;
  std::string sName;
  outfile out;
  std::string sHexStore;
  char* hex = nullptr;    // room for one block as hex text, after what is held back
  bool bWholePages = false;  // hold back bytes so that writes end on page boundaries
  uint64_t iOffset = 0;      // where standard output stands in its file
  size_t iHeld = 0;          // bytes held back at the start of hex
};

source opensource(const std::string& sIFile) {
  source src;
  if (sIFile.empty()) {
    say("No file path provided, please input message:");
    src.bConsole = true;
    src.sName = "standard input";
  } else {
    src.fd = openinput(sIFile);
    src.sName = sIFile;
  }
  return src;
}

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

void closesource(source& src) {
  if (src.fd >= 0) {
    const int fd = src.fd;
    src.fd = -1;
    closefile(fd, src.sName);
  }
}

// Decodes a block of hex text in place; returns the number of bytes it spells.
size_t decodeblock(hexcarry& carry, char* buf, size_t n, bool bEnd, const std::string& sName) {
  try {
    n = decodehex(carry, buf, n, reinterpret_cast<unsigned char*>(buf));
    if (bEnd) {
      finishhex(carry);
    }
    return n;
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(sName + ": " + e.what());
  }
}

// Starts the output, once the first block has proved the input readable.
void opensink(sink& out, const std::string& sOFile, size_t iBlockSize) {
  if (out.bConsole) {
    say("No file path provided, outputting to stdout in hex");
    // Standard output may be a file, now part way into a page, and a write
    // that starts off a page boundary costs a good deal more. So where it is
    // a file, each write stops at a page boundary and the rest waits for the
    // next block.
    const off_t iAt = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    out.bWholePages = iAt > 0 && iAt % static_cast<off_t>(iPage) != 0;
    out.iOffset = iAt > 0 ? static_cast<uint64_t>(iAt) : 0;
  } else {
    out.out = openoutput(sOFile);
  }
  if (out.bHex) {
    out.hex = pagealigned(out.sHexStore, 2 * iBlockSize + iPage);
  }
}

void writeblock(sink& out, const unsigned char* data, size_t n) {
  const int fd = out.bConsole ? STDOUT_FILENO : out.out.fd;
  if (!out.bHex) {
    writeall(fd, reinterpret_cast<const char*>(data), n, out.sName);
    return;
  }
  const size_t iTotal = out.iHeld + encodehex(data, n, out.hex + out.iHeld);
  size_t iWrite = iTotal;
  if (out.bWholePages) {
    const size_t iPastPage = (out.iOffset + iTotal) % iPage;
    iWrite = iTotal >= iPastPage ? iTotal - iPastPage : 0;
  }
  writeall(fd, out.hex, iWrite, out.sName);
  out.iOffset += iWrite;
  out.iHeld = iTotal - iWrite;
  std::memmove(out.hex, out.hex + iWrite, out.iHeld);
}

void closesink(sink& out) {
  if (out.bConsole) {
    out.hex[out.iHeld] = '\n';
    writeall(STDOUT_FILENO, out.hex, out.iHeld + 1, out.sName);
  } else {
    commitoutput(out.out);
    say("*crypted output has been written to " + out.sName);
  }
}

}  // namespace

void cryptio(std::vector<std::string> sParsedArgs) {
  cryptblocks(std::move(sParsedArgs), iDefaultBlockSize);
}

void cryptblocks(std::vector<std::string> sParsedArgs, size_t iBlockSize) {
  const bool bInputHex = sParsedArgs.at(1) == "true";
  const std::string& sOFile = sParsedArgs.at(2);
  const std::string& sKey = sParsedArgs.at(4);
  const std::string sStream = expandkey(sKey, iKeyStreamSize);

  sink out;
  out.bConsole = sOFile.empty();
  out.bHex = out.bConsole || sParsedArgs.at(3) == "true";
  out.sName = out.bConsole ? "standard output" : sOFile;
  source src = opensource(sParsedArgs.at(0));
  std::string sBlockStore;
  char* block = pagealigned(sBlockStore, iBlockSize);
  auto* data = reinterpret_cast<unsigned char*>(block);
  hexcarry carry;
  size_t iKeyIndex = 0;
  try {
    for (bool bStarted = false;; bStarted = true) {
      size_t n = fill(src, block, iBlockSize);
      const bool bEnd = n < iBlockSize;
      if (bInputHex) {
        n = decodeblock(carry, block, n, bEnd, src.sName);
      }
      xorrepeat(data, n, sStream, sKey.size(), iKeyIndex);
      iKeyIndex = (iKeyIndex + n) % sKey.size();
      if (!bStarted) {
        opensink(out, sOFile, iBlockSize);
      }
      writeblock(out, data, n);
      if (bEnd) {
        break;
      }
    }
    closesource(src);
    closesink(out);
  } catch (...) {
    discardoutput(out.out);
    if (src.fd >= 0) {
      close(src.fd);
    }
    throw;
  }
}

#include "app/pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "app/console.h"
#include "app/files.h"
#include "app/key.h"
#include "app/output.h"
#include "cipher/hex.h"

namespace {

// Small enough that the block and its hex text stay in the processor's cache.
constexpr size_t iDefaultBlockSize = size_t{128} << 10;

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
  fdowner fd;
  std::string sName;
  wordreader word;
};

struct sink {
  bool bConsole = false;
  bool bHex = false;
  std::string sName;  // as errors name it
  std::string sPath;  // as the user gave it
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
    src.bConsole = true;
    src.sName = "standard input";
  } else {
    src.fd = openinput(sIFile);
    src.sName = displayname(sIFile, STDIN_FILENO);
  }
  return src;
}

// Reads up to n bytes of the message; fewer only at its end.
size_t fill(source& src, char* buf, size_t n) {
  if (!src.bConsole) {
    return readfull(src.fd.get(), buf, n, src.sName);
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

void closesource(source& src) { src.fd.close(src.sName); }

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
void opensink(sink& out, const std::string& sOFile, fdowner direct, size_t iBlockSize) {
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
    out.out = openoutput(sOFile, std::move(direct));
  }
  if (out.bHex) {
    out.hex = pagealigned(out.sHexStore, 2 * iBlockSize + iPage);
  }
}

void writeblock(sink& out, const unsigned char* data, size_t n) {
  const int fd = out.bConsole ? STDOUT_FILENO : out.out.fd.get();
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
    // Said before the last step, so that a console that cannot take it
    // leaves the destination as it was; a failing link then follows it.
    finishoutput(out.out);
    say("*crypted output has been written to " + out.sPath);
    commitoutput(out.out);
  }
}

}  // namespace

void cryptio(std::vector<std::string> sParsedArgs) {
  cryptblocks(std::move(sParsedArgs), iDefaultBlockSize);
}

void cryptblocks(std::vector<std::string> sParsedArgs, size_t iBlockSize) {
  const bool bInputHex = sParsedArgs.at(1) == "true";
  const std::string& sOFile = sParsedArgs.at(2);
  const std::string sKeyFile = sParsedArgs.size() > 5 ? sParsedArgs[5] : "";
  keysource key = sKeyFile.empty() ? memorykey(sParsedArgs.at(4)) : filekey(sKeyFile);

  sink out;
  out.bConsole = sOFile.empty();
  out.bHex = out.bConsole || sParsedArgs.at(3) == "true";
  out.sName = out.bConsole ? "standard output" : displayname(sOFile, STDOUT_FILENO);
  out.sPath = sOFile;
  source src = opensource(sParsedArgs.at(0));
  // An output through an open descriptor is written where it stands; refuse
  // one that would feed the input, before anything is written.
  fdowner direct = out.bConsole ? fdowner() : outputdescriptor(sOFile);
  const int iOut = out.bConsole ? STDOUT_FILENO : direct.get();
  if (iOut >= 0) {
    refuseselfcopy(src.bConsole ? STDIN_FILENO : src.fd.get(), iOut, src.sName);
  }
  if (src.bConsole) {
    say("No file path provided, please input message:");
  }
  std::string sBlockStore;
  char* block = pagealigned(sBlockStore, iBlockSize);
  auto* data = reinterpret_cast<unsigned char*>(block);
  hexcarry carry;
  uint64_t iKeyIndex = 0;
  // Returns the next block's bytes, transformed in place; bEnd is set at the input's end.
  auto next = [&](bool& bEnd) {
    size_t n = fill(src, block, iBlockSize);
    bEnd = n < iBlockSize;
    if (bInputHex) {
      n = decodeblock(carry, block, n, bEnd, src.sName);
    }
    applykey(key, data, n, iKeyIndex);
    iKeyIndex = (iKeyIndex + n) % key.iLength;
    return n;
  };
  // The first block proves the input readable before any output starts.
  bool bEnd = false;
  size_t n = next(bEnd);
  opensink(out, sOFile, std::move(direct), iBlockSize);
  writeblock(out, data, n);
  while (!bEnd) {
    n = next(bEnd);
    writeblock(out, data, n);
  }
  closesource(src);
  closesink(out);
}

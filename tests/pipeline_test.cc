// The pipeline in process, with blocks much smaller than its input.
#include "app/run/pipeline.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "fixture.h"
#include "memoryends.h"

namespace {

// Runs fn with standard output sent to a file; returns what it wrote, or
// "error: WHAT" followed by that when fn throws.
template <typename F>
std::string capturestdout(const std::string& sFile, F fn) {
  const int fd = open(sFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string sError;
  {
    const streamonto moved(STDOUT_FILENO, fd);
    try {
      fn();
    } catch (const std::exception& e) {
      sError = "error: ";
      sError += e.what();
      sError += '\n';
    }
  }
  close(fd);
  return sError + readfile(sFile);
}

class Blocks : public InFolder {
 protected:
  // The console and the output file of a run with blocks of iBlock bytes on iThreads threads.
  std::string run(const runplan& plan, size_t iBlock, unsigned iThreads = 1) {
    std::filesystem::remove(path("out"));
    std::string sResult = capturestdout(path("console"), [&] { cryptblocks(plan, iBlock, iThreads); });
    if (std::filesystem::exists(path("out"))) {
      sResult += '|';
      sResult += readfile(path("out"));
    }
    return sResult;
  }

  void expectsameforallblocks(const runplan& plan) {
    const std::string sWhole = run(plan, size_t{128} << 10);
    for (const unsigned iThreads : {1U, 2U, 3U}) {
      for (const size_t iBlock : {1, 2, 3, 5, 7, 16, 31, 64, 1000}) {
        EXPECT_EQ(run(plan, iBlock, iThreads), sWhole) << "block " << iBlock << ", threads " << iThreads;
      }
    }
  }
};

TEST_F(Blocks, Raw) {
  writefile(path("in"), randombytes(3001));
  expectsameforallblocks({.sIFile = path("in"), .sOFile = path("out"), .sKey = "seven77"});
  expectsameforallblocks({.sIFile = path("in"), .sOFile = path("out"), .bOutputHex = true, .sKey = "k"});
  expectsameforallblocks({.sIFile = path("in"), .sKey = "0123456789abcdefghij"});
}

TEST_F(Blocks, HexInput) {
  std::string sText;
  const std::string sBytes = randombytes(900);
  for (size_t i = 0; i < sBytes.size(); ++i) {
    sText += refhex(sBytes.substr(i, 1)) + (i % 7 == 0 ? "\n" : i % 5 == 0 ? " \t" : "");
  }
  writefile(path("in"), sText);
  expectsameforallblocks({.sIFile = path("in"), .bInputHex = true, .sOFile = path("out"), .sKey = "abc"});
  expectsameforallblocks({.sIFile = path("in"), .bInputHex = true, .sKey = "abcd"});
}

TEST_F(Blocks, HexErrors) {
  const std::string sText = refhex(randombytes(500));
  for (const std::string& sBad :
       {sText + "0", sText.substr(0, 401) + " " + sText.substr(401), sText.substr(0, 777) + "q"}) {
    writefile(path("in"), sBad);
    const std::string sWhole =
        run({.sIFile = path("in"), .bInputHex = true, .sOFile = path("out"), .sKey = "k"}, 1 << 17);
    EXPECT_EQ(sWhole.rfind("error: " + path("in") + ": invalid hex text", 0), 0U) << sWhole;
    expectsameforallblocks({.sIFile = path("in"), .bInputHex = true, .sOFile = path("out"), .sKey = "k"});
  }
}

class Seam : public InFolder {
 protected:
  // Runs the message in the file "in" (or sMessage, in memory) through sKey into a memory sink.
  struct ran {
    std::string sCalls, sData;
    int64_t iExpected;
  };
  ran run(const std::string& sKey, bool bInputHex, bool bOutputHex, size_t iBlock, unsigned iThreads,
          const std::string* sMessage = nullptr) {
    const std::unique_ptr<source> src =
        sMessage != nullptr ? std::make_unique<memorysource>(*sMessage) : opensource(path("in"));
    keysource key = memorykey(sKey);
    memorysink out(bOutputHex);
    runblocks(*src, key, out, bInputHex, iBlock, iThreads);
    EXPECT_FALSE(out.bWrittenUnopened) << "written before it was opened";
    return {out.sCalls, out.sData, out.iExpected_};
  }
};

TEST_F(Seam, RunsInProcessOnAnySinkWhateverTheBlocksAndThreads) {
  const std::string sMessage = randombytes(5000);
  writefile(path("in"), sMessage);
  for (const unsigned iThreads : {1U, 2U, 3U}) {
    for (const size_t iBlock : {1, 7, 1000, 1 << 16}) {
      const ran raw = run("key", false, false, iBlock, iThreads);
      EXPECT_EQ(raw.sData, refxor(sMessage, "key")) << "block " << iBlock << ", threads " << iThreads;
      EXPECT_EQ(raw.sCalls, "open close");
      EXPECT_EQ(raw.iExpected, 5000);
      EXPECT_EQ(run("key", false, true, iBlock, iThreads).sData, refhex(refxor(sMessage, "key")));
    }
  }
}

TEST_F(Seam, HexInputNeedsNoFileAtEitherEnd) {
  const std::string sMessage = randombytes(777);
  const std::string sText = refhex(sMessage);
  for (const unsigned iThreads : {1U, 2U, 3U}) {
    EXPECT_EQ(run("\x01\x02", true, false, 64, iThreads, &sText).sData, refxor(sMessage, "\x01\x02"));
  }
}

TEST_F(Seam, AReadThatFailsLaterAbandonsTheSinkWhateverTheThreads) {
  for (const unsigned iThreads : {1U, 2U, 3U}) {
    memorysource src(randombytes(5000), 100, 2600);
    keysource key = memorykey("k");
    memorysink out(false);
    EXPECT_THROW(runblocks(src, key, out, false, 512, iThreads), std::runtime_error) << "threads " << iThreads;
    EXPECT_FALSE(out.bWrittenUnopened) << "written before it was opened";
    EXPECT_EQ(out.sCalls, "open ") << "threads " << iThreads;
    // The read that fails is the first to start at or past 2600: 2560 + 100 is read well.
    EXPECT_EQ(out.sData.size(), 2660U);
  }
}

TEST_F(Seam, AnInputThatCannotBeReadNeverOpensTheSink) {
  std::filesystem::create_directory(path("in"));  // opens, but reads fail
  const std::unique_ptr<source> src = opensource(path("in"));
  keysource key = memorykey("k");
  memorysink out(false);
  EXPECT_THROW(runblocks(*src, key, out, false, 64, 1), std::runtime_error);
  EXPECT_FALSE(out.bWrittenUnopened) << "written before it was opened";
  EXPECT_EQ(out.sCalls, "");
}

TEST_F(Seam, AFaultBeyondTheFirstBlockNeverClosesTheSink) {
  writefile(path("in"), refhex(randombytes(3000)) + "zz");
  const std::unique_ptr<source> src = opensource(path("in"));
  keysource key = memorykey("k");
  memorysink out(false);
  EXPECT_THROW(runblocks(*src, key, out, true, 100, 3), std::runtime_error);
  EXPECT_FALSE(out.bWrittenUnopened) << "written before it was opened";
  EXPECT_EQ(out.sCalls, "open ");
}

TEST_F(Seam, AFaultLateInTheMessageWritesEveryByteBeforeItInOrder) {
  const std::string sBytes = randombytes(3000);
  const std::string sText = refhex(sBytes) + "zz" + refhex(randombytes(2000, 2));
  for (const unsigned iThreads : {1U, 2U, 3U}) {
    for (const size_t iBlock : {64, 100, 999}) {
      memorysource src(sText, 50);
      keysource key = memorykey("key");
      memorysink out(false);
      EXPECT_THROW(runblocks(src, key, out, true, iBlock, iThreads), std::runtime_error);
      EXPECT_FALSE(out.bWrittenUnopened) << "written before it was opened";
      EXPECT_EQ(out.sData, refxor(sBytes, "key")) << "block " << iBlock << ", threads " << iThreads;
    }
  }
}

TEST_F(Seam, AReadThatFailsLaterWritesEveryBlockBeforeIt) {
  const std::string sBytes = randombytes(5000);
  for (const unsigned iThreads : {1U, 2U, 3U}) {
    memorysource src(sBytes, 512, 2560);
    keysource key = memorykey("k");
    memorysink out(false);
    EXPECT_THROW(runblocks(src, key, out, false, 512, iThreads), std::runtime_error);
    EXPECT_FALSE(out.bWrittenUnopened) << "written before it was opened";
    EXPECT_EQ(out.sData, refxor(sBytes.substr(0, 2560), "k")) << "threads " << iThreads;
  }
}

// A read that fails part way into a block, the message read iStep bytes at
// a time: every byte read before it is written, in order, whatever the
// threads; within the first block, which opens the output, it leaves no
// output at all, as bad hex there does.
struct readfaultcase {
  const char* sName;
  bool bHex;       // the message is read as the hex text of its bytes
  size_t iBlock;   // bytes of text a block
  size_t iStep;    // bytes of text a read
  size_t iFailAt;  // the text's offset where a read fails, where one starts
};

void PrintTo(const readfaultcase& c, std::ostream* os) { *os << c.sName; }

class ReadFault : public Seam, public ::testing::WithParamInterface<readfaultcase> {};

TEST_P(ReadFault, WritesEveryByteReadBeforeItInOrder) {
  const readfaultcase& c = GetParam();
  const std::string sBytes = randombytes(5000, 7);
  const std::string sText = c.bHex ? refhex(sBytes) : sBytes;
  const bool bOpened = c.iFailAt >= c.iBlock;
  const std::string sBefore = sBytes.substr(0, c.bHex ? c.iFailAt / 2 : c.iFailAt);
  for (const unsigned iThreads : {1U, 2U, 3U}) {
    memorysource src(sText, c.iStep, c.iFailAt);
    keysource key = memorykey("key");
    memorysink out(false);
    try {
      runblocks(src, key, out, c.bHex, c.iBlock, iThreads);
      ADD_FAILURE() << "a read that failed ended the run well";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "memory: Input/output error") << "threads " << iThreads;
    }
    EXPECT_FALSE(out.bWrittenUnopened) << "written before it was opened";
    EXPECT_EQ(out.sCalls, bOpened ? "open " : "") << "threads " << iThreads;
    EXPECT_TRUE(out.sData == (bOpened ? refxor(sBefore, "key") : "")) << "threads " << iThreads;
  }
}

INSTANTIATE_TEST_SUITE_P(Seam, ReadFault,
                         ::testing::Values(readfaultcase{"midblock", false, 512, 10, 2600},
                                           readfaultcase{"earlyinthesecondblock", false, 1000, 10, 1370},
                                           readfaultcase{"atablockstart", false, 500, 10, 2500},
                                           readfaultcase{"afterthelastbyte", false, 1000, 10, 5000},
                                           readfaultcase{"onebytereads", false, 64, 1, 4321},
                                           readfaultcase{"inthefirstblock", false, 4096, 10, 2600},
                                           readfaultcase{"hexmidpair", true, 512, 1, 2611},
                                           readfaultcase{"hexbetweenpairs", true, 700, 10, 3000},
                                           readfaultcase{"hexinthefirstblock", true, 8192, 10, 3000}),
                         [](const auto& info) { return std::string(info.param.sName); });

// A file that grows as it is read fails the run once its size at the start
// is through: every byte of that is written first.
TEST_F(Seam, AFileThatGrowsHasEveryByteOfItsSizeAtTheStartWritten) {
  const std::string sBytes = randombytes(1000, 8);
  for (const unsigned iThreads : {1U, 2U, 3U}) {
    writefile(path("in"), sBytes);
    const std::unique_ptr<source> src = opensource(path("in"));
    std::ofstream(path("in"), std::ios::binary | std::ios::app) << randombytes(5000, 2);
    keysource key = memorykey("k");
    memorysink out(false);
    try {
      runblocks(*src, key, out, false, 300, iThreads);
      ADD_FAILURE() << "a file that grew ended the run well";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), path("in") + ": file changed as we read it");
    }
    EXPECT_EQ(out.sCalls, "open ") << "threads " << iThreads;
    EXPECT_TRUE(out.sData == refxor(sBytes, "k")) << "threads " << iThreads;
  }
}

TEST_F(Seam, AFileThatGrowsIsReadNoFurtherThanItsSizeAtTheStart) {
  writefile(path("in"), randombytes(1000));
  const std::unique_ptr<source> src = opensource(path("in"));
  std::ofstream(path("in"), std::ios::binary | std::ios::app) << randombytes(5000, 2);
  std::string sBuf(8192, '\0');
  EXPECT_EQ(src->fill(sBuf.data(), 1000), 1000U);
  try {
    (void)src->fill(sBuf.data(), sBuf.size());
    ADD_FAILURE() << "read past the size it had at the start";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), path("in") + ": file changed as we read it");
  }
}

}  // namespace

namespace {

// iZeros zero bytes then "xyz", made as they are read: gigabytes in no memory.
class zerosource final : public source {
 public:
  explicit zerosource(uint64_t iZeros) : iZeros_(iZeros) {
    sName_ = "zeros";
    iSize_ = static_cast<int64_t>(iZeros + 3);
  }
  int fd() const override { return -1; }

 protected:
  size_t read(char* buf, size_t n, int /*iStopFd*/) override {
    const size_t iGot = static_cast<size_t>(std::min<uint64_t>(n, iZeros_ + 3 - iAt_));
    const size_t iZeros = static_cast<size_t>(std::min<uint64_t>(iGot, iAt_ < iZeros_ ? iZeros_ - iAt_ : 0));
    std::memset(buf, 0, iZeros);
    for (size_t i = iZeros; i < iGot; ++i) {
      buf[i] = "xyz"[iAt_ + i - iZeros_];
    }
    iAt_ += iGot;
    return iGot;
  }

 private:
  uint64_t iZeros_;
  uint64_t iAt_ = 0;
};

// Counts what it is given, keeping the bytes at chosen offsets.
class countingsink final : public sink {
 public:
  explicit countingsink(std::vector<uint64_t> iWatched) : iWatched_(std::move(iWatched)) {}
  bool hex() const override { return false; }
  bool console() const override { return false; }
  void open(int64_t /*iExpected*/) override {}
  void write(const char* data, size_t n) override {
    for (const uint64_t iAt : iWatched_) {
      if (iAt >= iTotal && iAt - iTotal < n) {
        sWatched[iAt] = data[iAt - iTotal];
      }
    }
    iTotal += n;
  }
  void close() override { bClosed = true; }
  int fd() const override { return -1; }

  uint64_t iTotal = 0;
  std::map<uint64_t, char> sWatched;
  bool bClosed = false;

 private:
  std::vector<uint64_t> iWatched_;
};

TEST(Positions, BeyondFourGibibytesTheKeyStaysInStep) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "5 GiB under ThreadSanitizer takes minutes; the plain and ASan builds run it";
#endif
  const uint64_t iZeros = uint64_t{5} << 30;
  const uint64_t iFour = uint64_t{4} << 30;
  std::vector<uint64_t> iWatched;
  for (uint64_t i = iFour - 8; i < iFour + 8; ++i) {
    iWatched.push_back(i);
  }
  for (uint64_t i = iZeros - 5; i < iZeros + 3; ++i) {
    iWatched.push_back(i);
  }
  const std::string sKey = "abcdefg";  // 7 bytes: no power of two is a multiple
  zerosource src(iZeros);
  keysource key = memorykey(sKey);
  countingsink out(iWatched);
  runblocks(src, key, out, false, size_t{256} << 10, 0);
  EXPECT_TRUE(out.bClosed);
  EXPECT_EQ(out.iTotal, iZeros + 3);
  for (const uint64_t i : iWatched) {
    const char c = i < iZeros ? '\0' : "xyz"[i - iZeros];
    EXPECT_EQ(out.sWatched[i], static_cast<char>(c ^ sKey[i % sKey.size()])) << "at " << i;
  }
}

}  // namespace

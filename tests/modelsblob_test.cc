// The build's check of the byte models' blob (cmake/modelsblob.cmake): a
// blob of another shape than the one the code reads is a configure error,
// whatever its manifest says, never a program that reads padding as tables
// or stops at every start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "fixture.h"
#include "process.h"

namespace {

const std::string sSource = RKXOR_SOURCE_DIR;

// Writes sBlob as models.bin in sDir; returns the start of a command line
// run there that first writes a manifest to match it.
std::string manifested(const std::string& sDir, const std::string& sBlob) {
  writefile(sDir + "/models.bin", sBlob);
  return "printf 'blob %s " + std::to_string(sBlob.size()) +
         " format 2\\n' \"$(sha256sum < models.bin | cut -d ' ' -f 1)\" > models.txt && ";
}

// Runs the check alone on models.bin and models.txt in the test's folder.
const std::string sCheck =
    "\"" RKXOR_CMAKE "\" -DBLOB=models.bin -DMANIFEST=models.txt -P \"" + sSource + "/cmake/modelsblob.cmake\"";

// CMake's message as one line of words: it wraps its messages.
std::string words(std::string sText) {
  std::replace(sText.begin(), sText.end(), '\n', ' ');
  return std::regex_replace(sText, std::regex(" +"), " ");
}

struct blobcase {
  std::string sName;
  std::function<void(std::string&)> edit;
  std::string sError;  // what the configure error says after the file's name; "" for a blob the build takes
};

class ModelsBlob : public InFolder {};

TEST_F(ModelsBlob, ABlobOfAnotherShapeIsAConfigureErrorThoughItsManifestMatches) {
  const std::string sBlob = readfile(sSource + "/cipher/models.bin");
  const std::string sSize = std::to_string(sBlob.size());
  const blobcase cases[] = {
      {"the blob itself", [](std::string&) {}, ""},
      {"1 byte short", [](std::string& s) { s.pop_back(); }, " is " + std::to_string(sBlob.size() - 1) + " bytes"},
      {"4 bytes short", [](std::string& s) { s.resize(s.size() - 4); },
       " is " + std::to_string(sBlob.size() - 4) + " bytes; 21 models of format 2 are " + sSize},
      {"1 byte long", [](std::string& s) { s += '\0'; }, " is " + std::to_string(sBlob.size() + 1) + " bytes"},
      {"4 bytes long", [](std::string& s) { s += "abcd"; }, " is " + std::to_string(sBlob.size() + 4) + " bytes"},
      {"a model more", [](std::string& s) { s += s.substr(16, (s.size() - 16) / 21); }, " is "},
      {"its header alone", [](std::string& s) { s.resize(16); }, " is 16 bytes"},
      {"shorter than a header", [](std::string& s) { s.resize(5); }, " is 5 bytes"},
      {"another magic", [](std::string& s) { s[0] = 'X'; }, " is not a blob of byte models"},
      {"format 3", [](std::string& s) { s[11] = 3; }, " is of format 3; this build reads format 2"},
      {"20 models said", [](std::string& s) { s[15] = 20; }, " holds 20 models; this build reads 21"},
      {"a name without its end", [](std::string& s) { s[16 + 23] = 'x'; }, ": the name of model 1 does not end"},
  };
  for (const blobcase& c : cases) {
    std::string sEdited = sBlob;
    c.edit(sEdited);
    runoptions options;
    options.sDir = sDir;
    const runresult result = runshell(manifested(sDir, sEdited) + sCheck, options);
    if (c.sError.empty()) {
      EXPECT_EQ(result.iStatus, 0) << c.sName << ": " << result.sErr;
    } else {
      EXPECT_NE(result.iStatus, 0) << c.sName;
      const std::string sErr = words(result.sErr);
      EXPECT_NE(sErr.find("models.bin" + c.sError), std::string::npos) << c.sName << ": " << result.sErr;
      EXPECT_NE(sErr.find("make models writes the blob"), std::string::npos) << c.sName << ": " << result.sErr;
    }
  }
}

// The whole configure stops there, before anything is built from the blob.
TEST_F(ModelsBlob, TheConfigureStopsOnABlobOfAnotherFormat) {
  std::string sBlob = readfile(sSource + "/cipher/models.bin");
  sBlob[11] = 3;
  runoptions options;
  options.sDir = sDir;
  const runresult result = runshell(manifested(sDir, sBlob) + "\"" RKXOR_CMAKE "\" -S \"" + sSource +
                                        "\" -B build -DRKXOR_TESTS=OFF -DRKXOR_MODELS_BIN=" + sDir +
                                        "/models.bin -DRKXOR_MODELS_MANIFEST=" + sDir + "/models.txt",
                                    options);
  EXPECT_NE(result.iStatus, 0);
  EXPECT_NE(words(result.sErr).find(sDir + "/models.bin is of format 3"), std::string::npos) << result.sErr;
  EXPECT_FALSE(std::filesystem::exists(path("build/Makefile")) || std::filesystem::exists(path("build/build.ninja")));
}

// The 4-gram models' blob likewise: the one its manifest describes, of the
// format and model count grams.cc reads.
TEST_F(ModelsBlob, AFourGramBlobNotAsItsManifestSaysIsAConfigureError) {
  const std::string sBlob = readfile(sSource + "/cipher/grams.bin");
  const std::string sCheckGrams = "\"" RKXOR_CMAKE "\" -DBLOB=grams.bin -DMANIFEST=grams.txt -P \"" + sSource +
                                  "/cmake/gramsblob.cmake\"";
  const blobcase cases[] = {
      {"the blob itself", [](std::string&) {}, ""},
      {"another magic", [](std::string& s) { s[0] = 'X'; }, " is not a blob of 4-gram models"},
      {"format 2", [](std::string& s) { s[8] = 2; }, " is not of format 1"},
      {"4 models said", [](std::string& s) { s[12] = 4; }, " does not hold 5 models"},
  };
  for (const blobcase& c : cases) {
    std::string sEdited = sBlob;
    c.edit(sEdited);
    writefile(sDir + "/grams.bin", sEdited);
    runoptions options;
    options.sDir = sDir;
    const std::string sManifest = "printf 'blob %s " + std::to_string(sEdited.size()) +
                                  " format 1 models 5\\n' \"$(sha256sum < grams.bin | cut -d ' ' -f 1)\" > grams.txt && ";
    const runresult result = runshell(sManifest + sCheckGrams, options);
    if (c.sError.empty()) {
      EXPECT_EQ(result.iStatus, 0) << c.sName << ": " << result.sErr;
    } else {
      EXPECT_NE(result.iStatus, 0) << c.sName;
      EXPECT_NE(words(result.sErr).find("grams.bin" + c.sError), std::string::npos) << c.sName << ": " << result.sErr;
    }
  }
  // And a blob its manifest does not describe.
  writefile(sDir + "/grams.bin", sBlob + "x");
  writefile(sDir + "/grams.txt", readfile(sSource + "/cipher/grams.txt"));
  runoptions options;
  options.sDir = sDir;
  const runresult result = runshell(sCheckGrams, options);
  EXPECT_NE(result.iStatus, 0);
  EXPECT_NE(words(result.sErr).find("grams.bin is not the blob grams.txt describes"), std::string::npos)
      << result.sErr;
}

}  // namespace

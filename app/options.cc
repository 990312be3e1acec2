#include "app/options.h"

#include <boost/program_options.hpp>
#include <sstream>

#include "app/console.h"
#include "cipher/cipher.h"

namespace po = boost::program_options;

std::vector<std::string> parseargs(int argc, char* argv[]) {
  std::string sIFile;
  std::string sInputHex = "false";
  std::string sOFile;
  std::string sOutputHex = "false";
  std::string sKey;

  po::options_description desc("Allowed options");
  desc.add_options()
      ("help", "Print this message")
      ("if", po::value<std::string>(), "Specify an input file")
      ("ix", "Input data is in hex")
      ("of", po::value<std::string>(), "Specify an output file")
      ("ox", "Output data in hex")
      ("k", po::value<std::string>(), "Specify a key");

  const po::parsed_options parsed = po::parse_command_line(argc, argv, desc, 0);
  // The library keeps words that belong to no option (and all after "--") as
  // positional ones, which store then drops: "--k my secret" would key with "my".
  for (const po::option& option : parsed.options) {
    if (option.string_key.empty()) {
      const std::string sWord = option.original_tokens.empty() ? "" : option.original_tokens[0];
      throw po::error("unexpected argument '" + sWord + "'");
    }
  }
  po::variables_map vm;
  po::store(parsed, vm);
  po::notify(vm);
  if (vm.count("k") != 0 && vm["k"].as<std::string>().empty()) {
    throw po::error("the key given with '--k' is empty");
  }

  if (vm.count("help") != 0) {
    std::ostringstream listing;
    listing << desc;
    say(listing.str());
  }
  if (vm.count("if") != 0) {
    sIFile = vm["if"].as<std::string>();
  }
  if (vm.count("ix") != 0) {
    sInputHex = "true";
  }
  if (vm.count("of") != 0) {
    sOFile = vm["of"].as<std::string>();
  }
  if (vm.count("ox") != 0) {
    sOutputHex = "true";
  }
  if (vm.count("k") != 0) {
    sKey = vm["k"].as<std::string>();
  } else {
    sKey = randomkey();
    say("No key provided, using generated key " + sKey);
  }
  return {sIFile, sInputHex, sOFile, sOutputHex, sKey};
}

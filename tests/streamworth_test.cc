// When several messages that no repeating key reads are worth reading as a keystream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run/messages.h"

namespace {

struct worthcase {
  const char* sName;
  std::vector<size_t> iLengths;
  bool bWorth;
};

void PrintTo(const worthcase& c, std::ostream* os) { *os << c.sName; }

class StreamWorth : public testing::TestWithParam<worthcase> {};

TEST_P(StreamWorth, WhereTheLengthsDifferOrNoKeyAsLongAsTheMessagesWasTried) {
  EXPECT_EQ(streamworth(GetParam().iLengths), GetParam().bWorth);
}

INSTANTIATE_TEST_SUITE_P(
    Several, StreamWorth,
    testing::Values(worthcase{"lengthsdiffer", {100, 100, 101}, true},
                    // Three of 100 bytes: the analysis tries keys of up to 75 bytes only.
                    worthcase{"toofewforthelength", {100, 100, 100}, true},
                    // Four of 100 bytes: a key as long as each was tried, and a keystream is no more than it.
                    worthcase{"keyaslongastried", {100, 100, 100, 100}, false},
                    // Longer than any key the analysis tries, however many.
                    worthcase{"longerthananykey", std::vector<size_t>(40, 300), true}, worthcase{"none", {}, false}),
    [](const auto& info) { return std::string(info.param.sName); });

}  // namespace

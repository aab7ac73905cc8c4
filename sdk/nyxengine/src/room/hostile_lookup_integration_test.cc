// A clustered room's lookup answered by a hostile REST service (the hostile
// answers of tests/fixtures/rest_service.py): the join ends with the code
// of an answer that is no answer, once, and the room is back where it
// started; the process's memory stays bounded.

#include <stdio.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "src/nyxengine/testing/rss_sampler.h"
#include "src/room/testing/room_fixture.h"

namespace rtcimp {
namespace {

constexpr char kLookup[] = "/sdk/get_mcu";
// The join's result for a lookup answer that is no answer.
constexpr int kNoAnswer = 1031;

// Made before the room fixture, whose engine is its client.
struct Service {
  testing::RestServiceFixture service_{testing::RestServiceFixture::kHttp};
};

class HostileLookupTest : public Service, public testing::RoomFixture {
 protected:
  HostileLookupTest() : RoomFixture(service_.url(), true) {}
};

TEST_F(HostileLookupTest, AHostileLookupAnswerEndsTheJoin) {
  ASSERT_TRUE(service_.ok()) << service_.error();
  struct Case {
    const char* name;
    const char* kind;  // a hostile answer, or "" for a text this deep
    long long size;
    long growthKb;
  };
  // The HTTP client takes 64 MB of a body at most; what an endless one
  // costs is bounded by that (see hostile_rest_integration_test.cc).
  const Case cases[] = {
      {"nested deeper than the reader's limit", "", 0, 16 * 1024},
      {"endless", "endless", 0, (3 * 64 + 32) * 1024},
      {"announced huge", "huge", 1ll << 31, 16 * 1024},
      {"an HTML page", "wrong_type", 0, 16 * 1024},
      {"no HTTP", "garbage", 4096, 16 * 1024},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.kind)
      ASSERT_TRUE(service_.SetHostileReply(kLookup, c.kind, c.size));
    else
      ASSERT_TRUE(service_.SetReply(kLookup, 200, std::string(100000, '[')));
    FreshRoom("hostile-" + std::to_string(round++));
    testing::RssSampler rss;
    ASSERT_EQ(0, Join());
    ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil([&] {
      rss.Sample();
      return !listener_.events().empty();
    }));
    EXPECT_EQ((std::vector<std::string>{"join " + std::to_string(kNoAnswer)}),
              EventsAfterQuiet());
    EXPECT_EQ(RoomImp::cs_init, room_->clientState());
    if (testing::kRssBoundsHold)
      EXPECT_LT(rss.GrowthKb(), c.growthKb);
    printf("lookup answer %s: rss %ld kB first, %ld kB peak\n", c.name,
           rss.firstKb(), rss.peakKb());
    RoomManager::Instance()->closeAllRoom();
    room_ = nullptr;
  }
}

}  // namespace
}  // namespace rtcimp

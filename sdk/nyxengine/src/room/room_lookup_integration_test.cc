// A clustered room server found through the engine's REST service
// (tests/fixtures/rest_service.py): the lookup's answers and what the join
// makes of them.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "src/room/testing/room_fixture.h"

namespace rtcimp {
namespace {

constexpr char kLookup[] = "/sdk/get_mcu";

// Made before the room fixture, whose engine is its client.
struct Service {
  testing::RestServiceFixture service_{testing::RestServiceFixture::kHttp};
};

class RoomLookupTest : public Service, public testing::RoomFixture {
 protected:
  RoomLookupTest() : RoomFixture(service_.url(), true) {}
};

TEST_F(RoomLookupTest, TheLookupsAnswerEndsTheJoinOrNamesItsServer) {
  ASSERT_TRUE(service_.ok()) << service_.error();
  struct Case {
    const char* name;
    int status;
    const char* body;
    int result;  // of the join; -1: it goes on to the room server
  };
  const Case cases[] = {
      {"found",
       200,
       "{\"ret\":0,\"addr\":\"127.0.0.1:7000/x\",\"access_token\":\"at-9\"}",
       -1},
      // An answer without "ret" succeeded, as the engine's other replies.
      {"found without ret",
       200,
       "{\"addr\":\"127.0.0.1:7000/x\",\"access_token\":\"at-9\"}",
       -1},
      {"refused", 200, "{\"ret\":612,\"msg\":\"no such room\"}", 612},
      {"a ret that is no number", 200,
       "{\"ret\":\"0\",\"addr\":\"127.0.0.1:7000/x\"}", 1031},
      {"no address", 200, "{\"ret\":0}", 1026},
      {"empty address", 200, "{\"ret\":0,\"addr\":\"\"}", 1026},
      {"bad request", 400, "{}", 401},
      {"unauthorized", 401, "{\"ret\":0,\"addr\":\"h:1\"}", 401},
      {"not found", 404, "", 404},
      {"cluster not found", 612, "", 404},
      {"server error", 500, "{\"ret\":0,\"addr\":\"h:1\"}", 1031},
      {"no JSON", 200, "addr=h:1", 1031},
      {"a JSON list", 200, "[0]", 1031},
  };
  ASSERT_EQ(0, engine_.engine()->setToken("engine-secret"));
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(service_.SetReply(kLookup, c.status, c.body));
    FreshRoom("cluster-" + std::to_string(round++));
    rtcbase::testing::SdkLogCapture log;
    ASSERT_EQ(0, Join());
    testing::ServiceRequest request;
    ASSERT_TRUE(service_.NextRequest(&request));
    EXPECT_EQ(kLookup, request.path);
    EXPECT_EQ(room_->getRoomId(), request.param("room_id"));
    EXPECT_EQ("engine-secret", request.param("access_token"));
    if (c.result >= 0) {
      ASSERT_TRUE(PumpUntilEvents(1));
      EXPECT_EQ((std::vector<std::string>{"join " + std::to_string(c.result)}),
                EventsAfterQuiet());
      EXPECT_EQ(RoomImp::cs_init, room_->clientState());
      // The failure is logged without the token the lookup carried.
      EXPECT_FALSE(log.Contains("engine-secret")) << log.Text();
    } else {
      // The worker connects once the reply hopped to it.
      ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil([&] {
        auto session = main();
        if (!session)
          return false;
        for (const std::string& call : session->Calls()) {
          if (call == "Connect 127.0.0.1:7000")
            return true;
        }
        return false;
      }));
      OpenMainChannel();
      const std::vector<room_pdu::InviteRoomReq1> invites = Invites();
      ASSERT_EQ(1u, invites.size());
      // The lookup's token, as the room had none of its own.
      EXPECT_EQ("at-9", invites[0].access_tocken());
      EXPECT_TRUE(EventsAfterQuiet().empty());
      room_->leave(0);
    }
    RoomManager::Instance()->closeAllRoom();
    room_ = nullptr;
  }
}

}  // namespace
}  // namespace rtcimp

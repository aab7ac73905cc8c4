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

  // The worker connects to the looked-up server once the reply hopped to
  // it.
  bool ConnectsToTheRoomServer() {
    return rtcbase::testing::PumpMainThreadUntil([&] {
      auto session = main();
      if (!session)
        return false;
      for (const std::string& call : session->Calls()) {
        if (call == "Connect 127.0.0.1:7000")
          return true;
      }
      return false;
    });
  }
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
      ASSERT_TRUE(ConnectsToTheRoomServer());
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

// Answers of the wrong shape, from a broken or hostile cluster service: the
// join fails with the service's code or with that of an answer that is no
// answer, never a thrown exception on the worker; the engine joins after.
TEST_F(RoomLookupTest, AnswersOfTheWrongShapeFailTheJoinAndTheEngineLivesOn) {
  ASSERT_TRUE(service_.ok()) << service_.error();
  constexpr int kNoAnswer = 1031;
  constexpr int kNoAddress = 1026;
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  const struct {
    const char* name;
    std::string body;
    int result;               // of the join; -1: it goes on to the room server
    const char* logged = "";  // a part of the failure's log line
  } cases[] = {
      // The failure is logged (as the room logs it when its log is on).
      {"msg an object", "{\"ret\":1,\"msg\":{}}", 1, "errMsg="},
      {"msg an array", "{\"ret\":7,\"msg\":[1]}", 7, "errMsg="},
      {"msg a number", "{\"ret\":3,\"msg\":5}", 3, "errMsg=5"},
      {"msg nested past the reader's limit", "{\"ret\":1,\"msg\":" + deep + "}",
       kNoAnswer},
      {"ret a text", "{\"ret\":\"1\",\"msg\":\"m\"}", kNoAnswer},
      {"ret past the int range", "{\"ret\":2147483648,\"msg\":\"m\"}",
       kNoAnswer},
      {"ret past 32 bits", "{\"ret\":4294967297}", kNoAnswer},
      {"ret a fraction", "{\"ret\":1.5}", kNoAnswer},
      {"ret an object", "{\"ret\":{},\"addr\":\"127.0.0.1:7000/x\"}",
       kNoAnswer},
      {"addr an object", "{\"ret\":0,\"addr\":{\"host\":\"h\"}}", kNoAddress},
      {"addr an array", "{\"ret\":0,\"addr\":[\"127.0.0.1:7000\"]}",
       kNoAddress},
      {"addr a number", "{\"ret\":0,\"addr\":7000}", kNoAddress},
      {"access_token an object",
       "{\"ret\":0,\"addr\":\"127.0.0.1:7000/x\",\"access_token\":{}}", -1},
      {"access_token a number",
       "{\"ret\":0,\"addr\":\"127.0.0.1:7000/x\",\"access_token\":9}", -1},
      {"not JSON", "{\"ret\":0,", kNoAnswer},
      {"100000 arrays deep", std::string(100000, '['), kNoAnswer},
  };
  ASSERT_EQ(0, engine_.engine()->setToken("engine-secret"));
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(service_.SetReply(kLookup, 200, c.body));
    FreshRoom("shape-" + std::to_string(round++));
    rtcbase::testing::SdkLogCapture log;
    ASSERT_EQ(0, Join());
    testing::ServiceRequest request;
    ASSERT_TRUE(service_.NextRequest(&request));
    if (c.result >= 0) {
      ASSERT_TRUE(PumpUntilEvents(1));
      EXPECT_EQ((std::vector<std::string>{"join " + std::to_string(c.result)}),
                EventsAfterQuiet());
      EXPECT_EQ(RoomImp::cs_init, room_->clientState());
      EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
    } else {
      ASSERT_TRUE(ConnectsToTheRoomServer());
      OpenMainChannel();
      const std::vector<room_pdu::InviteRoomReq1> invites = Invites();
      ASSERT_EQ(1u, invites.size());
      // A token that is no text is none: the engine's goes instead.
      EXPECT_EQ("engine-secret", invites[0].access_tocken());
      room_->leave(0);
    }
    RoomManager::Instance()->closeAllRoom();
    room_ = nullptr;
  }
  // The engine still answers: a well-formed lookup connects a new join.
  ASSERT_TRUE(service_.SetReply(kLookup, 200,
                                "{\"ret\":0,\"addr\":\"127.0.0.1:7000/x\"}"));
  FreshRoom("shape-after");
  ASSERT_EQ(0, Join());
  ASSERT_TRUE(ConnectsToTheRoomServer());
  EXPECT_TRUE(EventsAfterQuiet().empty());
  room_->leave(0);
}

}  // namespace
}  // namespace rtcimp

// The livecast finds or creates its caster room through the engine's REST
// service (tests/fixtures/rest_service.py): the look-up by the caster id as
// the application's room id, a 404 that has the room created for the
// caster, and other answers that end the start with their code.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/livecast/livecastimp.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "src/room/testing/room_fixture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using vexo::nyx::ILivecast;

constexpr char kLookUp[] = "/rtc/room/get_by_room_extend_id";
constexpr char kCreate[] = "/sdkapi/v2/room/create";
constexpr char kCasterId[] = "live-app-7";

class RecordingCastListener : public ILivecast::IListener {
 public:
  void onStatusNotify(int status) override {
    log.Add("status " + std::to_string(status));
  }
  void onPublishStats(int, int) override {}
  void onErrorNotify(int code, const std::string&) override {
    log.Add("error " + std::to_string(code));
  }
  testing::DeviceEventLog log;
};

// Made before the room fixture, whose engine is its client.
struct Service {
  testing::RestServiceFixture service_{testing::RestServiceFixture::kHttp};
};

class LivecastLookUpTest : public Service,
                           public testing::DeviceProxyScope,
                           public testing::RoomFixture {
 protected:
  LivecastLookUpTest() : RoomFixture(service_.url(), false) {
    // The caster room is looked up, not named by the caster id.
    bool asCaster = false;
    engine_.engine()->setOption(vexo::nyx::eo_livecast_room_as_caster,
                                &asCaster);
    vexo::nyx::User user;
    user.userId = "u1";
    user.userName = "Una";
    engine_.engine()->setUserInfo(user);
    EXPECT_EQ(0, ILivecast::setLivecastId(kCasterId));
    cast_ = ILivecast::Instance();
  }
  ~LivecastLookUpTest() override {
    ILivecast::release();
    ILivecast::setLivecastId("r2");
    bool asCaster = true;
    engine_.engine()->setOption(vexo::nyx::eo_livecast_room_as_caster,
                                &asCaster);
  }
  // The next request for |path|, skipping others; the main thread, where
  // the start's steps run, is pumped meanwhile.
  bool NextRequestFor(const std::string& path, testing::ServiceRequest* r) {
    return rtcbase::testing::PumpMainThreadUntil(
        [&] { return service_.NextRequest(r, 10) && r->path == path; }, 5000);
  }

  RecordingCastListener castListener_;
  ILivecast* cast_ = nullptr;
};

TEST_F(LivecastLookUpTest, ARoomNotFoundIsCreatedForTheCasterAndJoined) {
  ASSERT_TRUE(service_.ok()) << service_.error();
  ASSERT_TRUE(service_.SetReply(kLookUp, 200, "{\"ret\":404}"));
  ASSERT_TRUE(
      service_.SetReply(kCreate, 200, "{\"ret\":0,\"room_id\":\"r1\"}"));
  ASSERT_NE(nullptr, cast_);
  ASSERT_EQ(0, cast_->init(&castListener_));
  EXPECT_EQ(1, cast_->getStatus());
  testing::ServiceRequest request;
  ASSERT_TRUE(NextRequestFor(kLookUp, &request));
  EXPECT_EQ(kCasterId, request.param("room_extend_id"));
  ASSERT_TRUE(NextRequestFor(kCreate, &request));
  // The caster owns its room.
  EXPECT_EQ(kCasterId, request.param("user_id"));
  // The created room is joined: the fixture's room r1 answers.
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil([&] { return main(); }));
  OpenMainChannel();
  Reply(ReplyBody(0, room_pdu::p2pfree));
  ASSERT_TRUE(castListener_.log.PumpUntil(1));
  EXPECT_EQ(Lines{"status 2"}, castListener_.log.lines());
  EXPECT_EQ(2, cast_->getStatus());
}

TEST_F(LivecastLookUpTest, AFoundRoomIsJoinedAndOtherAnswersEndTheStart) {
  ASSERT_TRUE(service_.ok()) << service_.error();
  ASSERT_TRUE(service_.SetReply(kLookUp, 200, "{\"ret\":612,\"msg\":\"no\"}"));
  ASSERT_EQ(0, cast_->init(&castListener_));
  ASSERT_TRUE(castListener_.log.PumpUntil(1));
  EXPECT_EQ(Lines{"error 612"}, castListener_.log.AfterQuiet());
  EXPECT_EQ(0, cast_->getStatus());
  testing::ServiceRequest request;
  ASSERT_TRUE(NextRequestFor(kLookUp, &request));
  EXPECT_FALSE(service_.NextRequest(&request, 200));
  castListener_.log.Clear();

  ASSERT_TRUE(
      service_.SetReply(kLookUp, 200, "{\"ret\":0,\"room_id\":\"r1\"}"));
  ASSERT_EQ(0, cast_->init(&castListener_));
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil([&] { return main(); }));
  OpenMainChannel();
  Reply(ReplyBody(0, room_pdu::p2pfree));
  ASSERT_TRUE(castListener_.log.PumpUntil(1));
  EXPECT_EQ(Lines{"status 2"}, castListener_.log.lines());
}

// An uninit while the caster room is still looked up changes nothing of
// the start, but the listener it took away hears nothing of it any more.
TEST_F(LivecastLookUpTest, AnUninitDuringTheLookUpSilencesTheStart) {
  ASSERT_TRUE(service_.ok()) << service_.error();
  ASSERT_TRUE(service_.SetReply(kLookUp, 200, "{\"ret\":612,\"msg\":\"no\"}"));
  ASSERT_EQ(0, cast_->init(&castListener_));
  EXPECT_EQ(0, cast_->uninit());
  EXPECT_EQ(1, cast_->getStatus());
  // The answer ends the start on the main thread, in the step that would
  // report it.
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil(
      [&] { return cast_->getStatus() == 0; }));
  EXPECT_EQ(Lines(), castListener_.log.lines());
}

}  // namespace
}  // namespace rtcimp

// The record service against the fake REST service: the creation body and
// its file type from the engine's codec, the fallbacks to what was asked
// for, the address list, call ids and no callback after release; the
// engine's release waits for the sessions of the look-up rooms.

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "gtest/gtest.h"
#include "nyx/nyx_record.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxlive/testing/rest_services_fixture.h"
#include "src/nyxrecord/nyxrecordimp.h"
#include "src/room/roomimp.h"
#include "src/room/roommanager.h"
#include "src/room/streamsessionreleaser.h"
#include "src/room/testing/null_stream_session.h"

namespace rtcimp {
namespace {

using testing::ServiceRequest;
using vexo::nyx::INYXRecord;
using vexo::nyx::RecordInfo;

struct RecordCall {
  std::string slot;
  unsigned callId = 0;
  int result = -1;
  std::string id;
  std::vector<RecordInfo> infos;
};

class RecordingRecordListener : public INYXRecord::IListener {
 public:
  void onCreateUserRecord(unsigned callId, int result, const RecordInfo& info) override {
    calls.push_back({"create", callId, result, info.id, {info}});
  }
  void onStopRecord(unsigned callId, int result, const std::string& id) override {
    calls.push_back({"stop", callId, result, id, {}});
  }
  void onRecordInfo(unsigned callId, int result, const RecordInfo& info) override {
    calls.push_back({"info", callId, result, info.id, {info}});
  }
  void onRecordInfos(unsigned callId,
                     int result,
                     unsigned,
                     unsigned,
                     const std::vector<RecordInfo>& infos) override {
    calls.push_back({"infos", callId, result, "", infos});
  }
  void onDeleteRecord(unsigned callId, int result, const std::string& id) override {
    calls.push_back({"delete", callId, result, id, {}});
  }
  std::vector<RecordCall> calls;  // main thread only
};

class RecordServiceTest : public testing::WorkingEngineTest {
 protected:
  void SetUp() override {
    WorkingEngineTest::SetUp();
    if (HasFatalFailure())
      return;
    record_ = INYXRecord::getRecord(engine_);
    ASSERT_NE(nullptr, record_);
    record_->setListener(&listener_);
  }
  // The service goes before the test's listener (a reply still on its way
  // must not reach it) and the engine; a second release does nothing.
  void TearDown() override { INYXRecord::release(); }
  bool WaitCalls(size_t count) {
    return Pump([&] { return listener_.calls.size() >= count; });
  }
  static Json::Value Body(const ServiceRequest& request) {
    Json::Value body;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(request.body);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &body, &errors)) << request.body;
    return body;
  }
  static RecordInfo Asked() {
    RecordInfo record;
    record.userId = "u1";
    record.roomId = "room-not-joined";
    record.name = "Lesson";
    record.tags = "t";
    record.fileType = 7;  // the caller's: never sent
    return record;
  }

  INYXRecord* record_ = nullptr;
  RecordingRecordListener listener_;
};

TEST_F(RecordServiceTest, TheEnginesCodecDecidesTheFileTypeOfAnUnjoinedRoom) {
  struct Case {
    const char* codec;
    int fileType;
  } const cases[] = {{"h264", 0}, {"vp8", 1}, {"h265", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    ASSERT_EQ(0, engine_->setOption(vexo::nyx::eo_video_codec, std::string(c.codec)));
    unsigned callId = 0;
    ASSERT_EQ(0, record_->createUserRecord(callId, Asked()));
    const ServiceRequest request = Next();
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ("/nyx/api/record/createUserRecord", request.path);
    const Json::Value body = Body(request);
    EXPECT_EQ((std::vector<std::string>{"audioType", "fileType", "name", "roomId",
                                        "tag", "userId", "videoType"}),
              body.getMemberNames());
    EXPECT_EQ(c.fileType, body["fileType"].asInt());
    EXPECT_EQ("room-not-joined", body["roomId"].asString());
    EXPECT_EQ("t", body["tag"].asString());
  }
  // The look-up made no room that stays behind.
  EXPECT_EQ(nullptr, RoomManager::Instance()->findRoom("room-not-joined", ""));
  ASSERT_TRUE(WaitCalls(3));
  // The store answers with the new recording and its address.
  const RecordInfo& made = listener_.calls[0].infos[0];
  EXPECT_EQ("record-", made.id.substr(0, 7));
  ASSERT_EQ(2u, made.urls.size());
  EXPECT_EQ(made.url, made.urls.back());
}

// The look-up of the codec finds the application's own room by its
// trimmed id, and leaves it to the application.
TEST_F(RecordServiceTest, ALookUpThroughAnIdWithBlanksKeepsTheApplicationsRoom) {
  vexo::nyx::IRoom* own = vexo::nyx::IRoom::obtain("own-room");
  ASSERT_NE(nullptr, own);
  for (const char* id : {" own-room", "own-room  ", "own-room"}) {
    SCOPED_TRACE(id);
    RecordInfo asked = Asked();
    asked.roomId = id;
    unsigned callId = 0;
    ASSERT_EQ(0, record_->createUserRecord(callId, asked));
    Next();
    EXPECT_EQ(own, static_cast<vexo::nyx::IRoom*>(
                       RoomManager::Instance()->findRoom("own-room", "")));
  }
  own->release();
}

TEST_F(RecordServiceTest, ChecksComeBeforeAnyIdOrRequest) {
  unsigned callId = 0;
  RecordInfo nothing = Asked();
  nothing.videoType = vexo::nyx::rv_none;
  nothing.audioType = vexo::nyx::ra_none;
  EXPECT_EQ(1008, record_->createUserRecord(callId, nothing));
  RecordInfo noUser = Asked();
  noUser.userId.clear();
  EXPECT_EQ(1008, record_->createUserRecord(callId, noUser));
  EXPECT_EQ(1008, record_->stopRecord(callId, ""));
  EXPECT_EQ(1008, record_->getRecordInfo(callId, ""));
  EXPECT_EQ(1008, record_->deleteRecord(callId, ""));
  EXPECT_EQ(1008, record_->findRecordInfos(callId, 0, 0, ""));
  EXPECT_EQ(1004, record_->createRecord(callId, Asked()));
  EXPECT_EQ(0u, callId);
  EXPECT_FALSE(service_.HasRequest(300));
  // Only one of them none: it goes out.
  RecordInfo audioOnly = Asked();
  audioOnly.videoType = vexo::nyx::rv_none;
  EXPECT_EQ(0, record_->createUserRecord(callId, audioOnly));
  EXPECT_NE(0u, callId);
  EXPECT_TRUE(WaitCalls(1));
}

TEST_F(RecordServiceTest, FailedRepliesReportWhatWasAskedFor) {
  ASSERT_TRUE(service_.SetReply("/nyx/api/record/createUserRecord", 404, "no"));
  ASSERT_TRUE(service_.SetReply("/nyx/api/record/stop", 200, "not json"));
  ASSERT_TRUE(service_.SetReply("/nyx/api/record/getRecord", 200,
                                "{\"result\":412,\"err\":\"x\"}"));
  ASSERT_TRUE(service_.SetReply("/nyx/api/record/delete", 200, "{\"result\":0}"));
  unsigned create = 0, stop = 0, get = 0, remove = 0;
  ASSERT_EQ(0, record_->createUserRecord(create, Asked()));
  ASSERT_TRUE(WaitCalls(1));
  ASSERT_EQ(0, record_->stopRecord(stop, "S1"));
  ASSERT_TRUE(WaitCalls(2));
  ASSERT_EQ(0, record_->getRecordInfo(get, "G1"));
  ASSERT_TRUE(WaitCalls(3));
  ASSERT_EQ(0, record_->deleteRecord(remove, "D1"));
  ASSERT_TRUE(WaitCalls(4));

  const RecordCall& created = listener_.calls[0];
  EXPECT_EQ(create, created.callId);
  EXPECT_EQ(1014, created.result);
  EXPECT_EQ("u1", created.infos[0].userId);
  EXPECT_EQ(7u, created.infos[0].fileType);  // the submitted copy
  EXPECT_EQ(1014, listener_.calls[1].result);
  EXPECT_EQ("S1", listener_.calls[1].id);
  EXPECT_EQ(0u, listener_.calls[1].callId);
  EXPECT_EQ(412, listener_.calls[2].result);
  EXPECT_EQ("G1", listener_.calls[2].id);
  EXPECT_EQ(0u, listener_.calls[2].callId);
  EXPECT_EQ(std::vector<std::string>{""}, listener_.calls[2].infos[0].urls);
  // Answered without an id: an empty one.
  EXPECT_EQ(0, listener_.calls[3].result);
  EXPECT_EQ("", listener_.calls[3].id);
  EXPECT_EQ(remove, listener_.calls[3].callId);
}

TEST_F(RecordServiceTest, ListsPageTheStoreAndReadTheAddresses) {
  ASSERT_TRUE(service_.SetReply(
      "/nyx/api/record/findRecords", 200,
      "{\"result\":0,\"data\":{\"total\":1,\"items\":[{\"id\":\"r1\","
      "\"url\":\"http://f/1.mp4\",\"urls\":[\"http://a/1\",\"http://b/1\"]}]}}"));
  unsigned callId = 0;
  ASSERT_EQ(0, record_->findRecordInfos(callId, 3, 4, "x y"));
  EXPECT_EQ("/nyx/api/record/findRecords?accessToken=a%2bb%2fc%3d%3d&begin=3"
            "&count=4&filter=x%20y",
            Next().target);
  ASSERT_TRUE(WaitCalls(1));
  EXPECT_EQ(callId, listener_.calls[0].callId);
  ASSERT_EQ(1u, listener_.calls[0].infos.size());
  EXPECT_EQ((std::vector<std::string>{"http://a/1", "http://b/1", "http://f/1.mp4"}),
            listener_.calls[0].infos[0].urls);
}

TEST_F(RecordServiceTest, NothingReportedAfterRelease) {
  ASSERT_TRUE(service_.SetReply("/nyx/api/record/getRecord", 200, "{\"result\":0}",
                                0, true));
  unsigned callId = 0;
  ASSERT_EQ(0, record_->getRecordInfo(callId, "G"));
  Next();
  INYXRecord::release();
  ASSERT_TRUE(service_.Release("/nyx/api/record/getRecord"));
  WakeWorkThread();
  PumpFor(300);
  EXPECT_TRUE(listener_.calls.empty());
  EXPECT_NE(nullptr, INYXRecord::getRecord(engine_));
}

using testing::CountedSession;

// The look-up room goes on the SDK thread, and its session is dropped on
// the releasing thread after what the SDK thread had queued: a release of
// the engine that deleted the threads first had the releaser post to a
// deleted thread. Here the releaser is kept busy first (a wait for a
// thread nobody pumps, given up after the bound) so that the look-up's
// session and one like it still wait when the engine goes.
TEST_F(RecordServiceTest, TheEnginesReleaseWaitsForTheLookUpRoomsSession) {
  // Outlives the test: a late drop must not write to its frame.
  static std::atomic<int> gone;
  gone = 0;
  auto counted = [] {
    return rtcbase::scoped_refptr<StreamSession>(
        new rtcbase::RefCountedObject<CountedSession>(&gone));
  };
  StreamSessionReleaser::SetQueuedWorkBoundForTesting(300);
  // Never started; the engine's release deletes it with the SDK's threads.
  rtcbase::RtThread* idle = new rtcbase::RtThread();
  StreamSessionReleaser::Release(idle, counted(), nullptr);
  unsigned callId = 0;
  ASSERT_EQ(0, record_->createUserRecord(callId, Asked()));
  Next();
  StreamSessionReleaser::Release(rtcbase::RtThread::sdkThread(), counted(),
                                 nullptr);
  INYXRecord::release();
  engine_->release();
  EXPECT_EQ(2, gone.load());
  StreamSessionReleaser::SetQueuedWorkBoundForTesting(10000);
  // The fixture lets go of an engine of its own.
  engine_ = NYXEngineImp::instance();
}

}  // namespace
}  // namespace rtcimp

// The live service against the fake REST service: request lines and
// bodies, call ids, the outcomes of replies of every kind and of a
// time-out, callbacks on the pumped main thread and none once the listener
// is gone or the service released.

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <json/json.h>

#include "gtest/gtest.h"
#include "nyx/nyx_live.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxlive/testing/rest_services_fixture.h"

namespace rtcimp {
namespace {

using testing::ServiceRequest;
using vexo::nyx::INYXLive;
using vexo::nyx::LiveInfo;

// One callback flattened into a record; slot tells which one it was. infos holds one entry for
// create and info, the whole list for infos, and nothing for stop and delete. The -1 in result is
// none of the outcomes the tests expect.
struct LiveCall {
  std::string slot;
  unsigned callId = 0;
  int result = -1;
  std::string id;
  std::vector<LiveInfo> infos;
  unsigned total = 0;
  unsigned begin = 0;
  bool onMain = false;
};

// Kept and read on the main thread only.
class RecordingLiveListener : public INYXLive::IListener {
 public:
  void onCreateUserLive(unsigned callId, int result, const LiveInfo& info) override {
    // The record is kept on failure too, so infos has one blank entry then, not none.
    Keep("create", callId, result, info.id, {info});
  }
  void onStopLive(unsigned callId, int result, const std::string& liveId) override {
    Keep("stop", callId, result, liveId, {});
  }
  void onLiveInfo(unsigned callId, int result, const LiveInfo& info) override {
    Keep("info", callId, result, info.id, {info});
  }
  void onLiveInfos(unsigned callId,
                   int result,
                   unsigned total,
                   unsigned begin,
                   const std::vector<LiveInfo>& infos) override {
    Keep("infos", callId, result, "", infos);
    // Keep has just appended this call, so back() is the one to complete with the two values that
    // the other callbacks lack.
    calls.back().total = total;
    calls.back().begin = begin;
  }
  void onDeleteLive(unsigned callId, int result, const std::string& liveId) override {
    Keep("delete", callId, result, liveId, {});
  }

  std::vector<LiveCall> calls;

 private:
  void Keep(const char* slot,
            unsigned callId,
            int result,
            const std::string& id,
            const std::vector<LiveInfo>& infos) {
    LiveCall call;
    call.slot = slot;
    call.callId = callId;
    call.result = result;
    call.id = id;
    call.infos = infos;
    // Noted while the callback runs, since a test that looks later could no longer tell the
    // thread.
    call.onMain = rtcbase::RtThread::mainThread()->isCurrent();
    calls.push_back(call);
  }
};

class LiveServiceTest : public testing::WorkingEngineTest {
 protected:
  void SetUp() override {
    WorkingEngineTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // lines below would run on an engine that was not set up.
    if (HasFatalFailure())
      return;
    live_ = INYXLive::getLive(engine_);
    ASSERT_NE(nullptr, live_);
    live_->setListener(&listener_);
  }
  // The service goes before the test's listener (a reply still on its way
  // must not reach it) and the engine; a second release does nothing.
  void TearDown() override { INYXLive::release(); }
  // Callbacks are posted to the main thread, which is the one the test runs on, so it has to pump
  // while it waits: a plain sleep would never deliver them. More calls than count also end the
  // wait.
  bool WaitCalls(size_t count) {
    return Pump([&] { return listener_.calls.size() >= count; });
  }

  INYXLive* live_ = nullptr;
  RecordingLiveListener listener_;
};

TEST_F(LiveServiceTest, FindLivesEncodesItsQueryAndAnswersOnTheMainThread) {
  // The duration is 4294967301, which is 2^32 + 5 and does not fit the record's field; the check
  // further down expects 5.
  ASSERT_TRUE(service_.SetReply(
      "/nyx/api/live/findLives", 200,
      "{\"result\":0,\"data\":{\"total\":1,\"begin\":0,\"items\":[{\"id\":\"L1\","
      "\"name\":\"Talk\",\"roomId\":\"R1\",\"status\":1,\"audioType\":2,"
      "\"videoType\":3,\"duration\":4294967301,\"rtmpurl\":\"rtmp://h/a/s\"}]}}"));
  unsigned callId = 0;
  // The ampersand and the space would break or blur the query if they went out as they are.
  ASSERT_EQ(0, live_->findLiveInfos(callId, 0, 10, "a&b c"));
  EXPECT_NE(0u, callId);
  // Run alone: 3, the engine's configuration request having drawn 2.
  RecordProperty("call_id", static_cast<int>(callId));
  const ServiceRequest request = Next();
  EXPECT_EQ("GET", request.method);
  // Pins the exact form of the encoding: hex digits in lower case, and a space as %20 rather than
  // a plus sign. The two param checks below then read the values back decoded.
  EXPECT_EQ(
      "/nyx/api/live/findLives?accessToken=a%2bb%2fc%3d%3d&begin=0&count=10"
      "&filter=a%26b%20c",
      request.target);
  EXPECT_EQ(kToken, request.param("accessToken"));
  EXPECT_EQ("a&b c", request.param("filter"));

  ASSERT_TRUE(WaitCalls(1));
  const LiveCall& call = listener_.calls[0];
  EXPECT_EQ("infos", call.slot);
  EXPECT_EQ(callId, call.callId);
  EXPECT_EQ(0, call.result);
  EXPECT_EQ(1u, call.total);
  EXPECT_EQ(0u, call.begin);
  EXPECT_TRUE(call.onMain);
  ASSERT_EQ(1u, call.infos.size());
  const LiveInfo& info = call.infos[0];
  EXPECT_EQ("L1", info.id);
  EXPECT_EQ("Talk", info.name);
  EXPECT_EQ("R1", info.roomId);
  EXPECT_EQ(1u, info.status);
  EXPECT_EQ(vexo::nyx::ra_user_all, info.audioType);
  EXPECT_EQ(vexo::nyx::rv_ass2, info.videoType);
  EXPECT_EQ(5u, info.duration);  // the low 32 bits
  EXPECT_EQ("rtmp://h/a/s", info.rtmpurl);
}

TEST_F(LiveServiceTest, NewIdsForCreateFindAndDeleteButNotForStopAndGet) {
  LiveInfo info;
  info.userId = "u1";
  info.roomId = "r1";
  // Five separate variables, all 0, so that each operation shows by itself whether it draws an id.
  unsigned create = 0, find = 0, remove = 0, stop = 0, get = 0;
  ASSERT_EQ(0, live_->createUserLive(create, info));
  ASSERT_EQ(0, live_->findLiveInfos(find, 0, 1, ""));
  ASSERT_EQ(0, live_->deleteLive(remove, "x"));
  ASSERT_EQ(0, live_->stopLive(stop, "x"));
  ASSERT_EQ(0, live_->getLiveInfo(get, "x"));
  // The three ids are consecutive although stop and get were started as well, which shows that
  // those two drew none.
  EXPECT_EQ(create + 1, find);
  EXPECT_EQ(find + 1, remove);
  EXPECT_EQ(0u, stop);
  EXPECT_EQ(0u, get);
  // A caller's own id stays as it is.
  unsigned own = 77;
  ASSERT_EQ(0, live_->deleteLive(own, "x"));
  EXPECT_EQ(77u, own);

  // Replies may arrive in another order than the requests went out, so the calls are compared as a
  // sorted list.
  ASSERT_TRUE(WaitCalls(6));
  std::vector<std::pair<std::string, unsigned>> seen;
  for (const LiveCall& call : listener_.calls)
    seen.emplace_back(call.slot, call.callId);
  std::sort(seen.begin(), seen.end());
  // Pairs sort by slot and then by id, so the list relies on the id drawn for remove being below
  // 77.
  EXPECT_EQ((std::vector<std::pair<std::string, unsigned>>{
                {"create", create}, {"delete", remove}, {"delete", 77},
                {"info", 0}, {"infos", find}, {"stop", 0}}),
            seen);
  // The empty filter goes out empty.
  std::vector<std::string> targets;
  // The requests too are searched as a set, without relying on which came first.
  for (int i = 0; i < 6; ++i)
    targets.push_back(Next().target);
  EXPECT_NE(targets.end(),
            std::find(targets.begin(), targets.end(),
                      "/nyx/api/live/findLives?accessToken=a%2bb%2fc%3d%3d"
                      "&begin=0&count=1&filter="));
}

TEST_F(LiveServiceTest, CreateUserLivePostsTheRecordAsJson) {
  LiveInfo info;
  // The id and the description are filled in to prove that they stay out of the body, whose member
  // names are compared in full below.
  info.id = "not sent";
  info.name = "Talk \"1\"";
  info.description = "not sent";
  info.tags = "t1";
  info.userId = "u1";
  info.roomId = "r1";
  info.audioType = vexo::nyx::ra_user_all;
  info.videoType = vexo::nyx::rv_ass1;
  info.publishurl = "rtmp://pub/app/stream?key=k1";
  info.rtmpurl = "rtmp://r/app/s";
  info.hlsurl = "http://h/app/s.m3u8";
  // Starts before the call and lives to the end of the test, so it covers what is logged for the
  // request as well as for the reply.
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_SENSITIVE);
  unsigned callId = 0;
  ASSERT_EQ(0, live_->createUserLive(callId, info));
  const ServiceRequest request = Next();
  EXPECT_EQ("POST", request.method);
  EXPECT_EQ("/nyx/api/live/createUserLive", request.path);
  // The token travels in the query and is the only parameter there; everything else is in the
  // body.
  EXPECT_EQ((std::vector<std::string>{"accessToken"}), request.names());
  EXPECT_EQ("application/json", request.headers.at("Content-Type"));
  Json::Value body;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(request.body);
  ASSERT_TRUE(Json::parseFromStream(builder, in, &body, &errors)) << request.body;
  // jsoncpp returns member names in sorted order, hence the alphabetical list.
  EXPECT_EQ((std::vector<std::string>{"audioType", "hlsurl", "name", "publishurl",
                                      "roomId", "rtmpurl", "tag", "userId",
                                      "videoType"}),
            body.getMemberNames());
  // The quotes in the name survive the escaping and the parse.
  EXPECT_EQ("Talk \"1\"", body["name"].asString());
  EXPECT_EQ("t1", body["tag"].asString());
  EXPECT_EQ(2, body["audioType"].asInt());
  EXPECT_EQ(2, body["videoType"].asInt());
  EXPECT_EQ("rtmp://pub/app/stream?key=k1", body["publishurl"].asString());

  // The service's store answers with the new live.
  ASSERT_TRUE(WaitCalls(1));
  EXPECT_EQ(0, listener_.calls[0].result);
  EXPECT_EQ(callId, listener_.calls[0].callId);
  ASSERT_EQ(1u, listener_.calls[0].infos.size());
  EXPECT_EQ("live-", listener_.calls[0].infos[0].id.substr(0, 5));
  EXPECT_EQ("u1", listener_.calls[0].infos[0].userId);
  EXPECT_EQ("t1", listener_.calls[0].infos[0].tags);
  // Neither the token nor the stream names and keys reach the log.
  EXPECT_FALSE(log.Contains(kToken));
  // The path carries the token in encoded form, so looking for the raw token alone would miss a
  // logged path.
  EXPECT_FALSE(log.Contains("a%2bb"));
  EXPECT_FALSE(log.Contains("key=k1"));
  EXPECT_FALSE(log.Contains("app/stream"));
  // Shows that the address was logged in masked form, so the absences above do not merely come
  // from an empty log.
  EXPECT_TRUE(log.Contains("rtmp://pub/app/***"));
}

TEST_F(LiveServiceTest, BadArgumentsAndOverlongPathsSendNothing) {
  LiveInfo noUser;
  noUser.roomId = "r";
  LiveInfo noRoom;
  noRoom.userId = "u";
  unsigned callId = 0;
  // The first two calls lack one required field each, the next three have an empty id, and the
  // last asks for a count of 0.
  EXPECT_EQ(1008, live_->createUserLive(callId, noUser));
  EXPECT_EQ(1008, live_->createUserLive(callId, noRoom));
  EXPECT_EQ(1008, live_->stopLive(callId, ""));
  EXPECT_EQ(1008, live_->getLiveInfo(callId, ""));
  EXPECT_EQ(1008, live_->deleteLive(callId, ""));
  EXPECT_EQ(1008, live_->findLiveInfos(callId, 0, 0, "x"));
  // Refused calls draw no id, even those of operations that would otherwise do so.
  EXPECT_EQ(0u, callId);
  // These answer 1004 whatever their arguments are: createLive gets a record without a room and is
  // not refused with 1008.
  EXPECT_EQ(1004, live_->getWorkingRooms(callId, 0, 1));
  EXPECT_EQ(1004, live_->getPublishedVideos(callId, "r"));
  EXPECT_EQ(1004, live_->createLive(callId, noRoom));
  EXPECT_EQ(1004, live_->selectMedia4Live(callId, "l", "", ""));

  // "/nyx/api/live/getLive?accessToken=a%2bb%2fc%3d%3d&id=" is 53
  // characters: an id of 970 fills 1023, one more is refused.
  const std::string prefix =
      "/nyx/api/live/getLive?accessToken=a%2bb%2fc%3d%3d&id=";
  ASSERT_EQ(53u, prefix.size());
  // 53 + 971 makes 1024 characters, one over the limit.
  EXPECT_EQ(1008, live_->getLiveInfo(callId, std::string(971, 'x')));
  // No request was taken from the service since the test began, so this covers all the refused
  // calls above, not just the last.
  EXPECT_FALSE(service_.HasRequest(300));
  EXPECT_EQ(0, live_->getLiveInfo(callId, std::string(970, 'x')));
  const ServiceRequest request = Next();
  EXPECT_EQ(prefix + std::string(970, 'x'), request.target);
  EXPECT_EQ(1023u, request.target.size());
}

TEST_F(LiveServiceTest, RepliesOfEveryKindGiveTheirOutcome) {
  // outcome is the result the listener should get, and id the one in its record. For every nonzero
  // outcome the id is empty, even where the reply carried one, as in the case with 411.
  struct Case {
    int status;
    const char* body;
    int outcome;
    const char* id;
  } const cases[] = {
      {200, "{\"result\":0,\"data\":{\"id\":\"L9\",\"name\":\"n\"}}", 0, "L9"},
      {200, "{\"data\":{\"id\":\"L8\"}}", 0, "L8"},  // no result: success
      {200, "{\"result\":0}", 0, ""},
      {200, "{\"result\":411,\"err\":\"no such live\",\"data\":{\"id\":\"L\"}}",
       411, ""},
      {404, "{\"result\":0,\"data\":{\"id\":\"L\"}}", 1014, ""},
      {500, "", 1014, ""},
      {200, "<html>no</html>", 1014, ""},
      {200, "[1,2]", 1014, ""},
      {200, "{\"result\":\"0\",\"data\":{\"id\":\"L\"}}", 1014, ""},
      {200, "{\"result\":0,\"data\":{\"id\":5}}", 1014, ""},
      {200, "{\"result\":0,\"data\":{\"id\":\"L\",\"status\":\"1\"}}", 1014, ""},
      {200, "{\"result\":0,\"data\":{\"id\":\"L\",\"status\":-1}}", 1014, ""},
      {200, "{\"result\":0,\"data\":{\"id\":\"L\",\"name\":{}}}", 1014, ""},
      {200, "{\"result\":0,\"data\":[]}", 1014, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_TRUE(service_.SetReply("/nyx/api/live/getLive", c.status, c.body));
    // Cleared before the call, so that calls[0] below belongs to this case and not to the one
    // before.
    listener_.calls.clear();
    unsigned callId = 0;
    ASSERT_EQ(0, live_->getLiveInfo(callId, "L"));
    ASSERT_TRUE(WaitCalls(1));
    EXPECT_EQ(c.outcome, listener_.calls[0].result);
    EXPECT_EQ(0u, listener_.calls[0].callId);
    EXPECT_EQ(c.id, listener_.calls[0].id);
    // Takes this case's request off the service's list, so that requests do not pile up from case
    // to case.
    Next();
  }
}

// A reply that fails may carry what must not be logged: its status and
// length are, its text is not.
TEST_F(LiveServiceTest, AFailingReplyLogsItsStatusAndLengthOnly) {
  // This text is a well-formed reply and fails only through its status of 500; the second case has
  // status 200 and fails because it is not JSON. Both must end in 1014 without their text being
  // logged.
  const std::string body =
      "{\"result\":0,\"data\":{\"publishurl\":\"rtmp://p/app/s?key=hush\"}}";
  const struct {
    int status;
    std::string text;
  } cases[] = {{500, body}, {200, "<html>publishurl key=hush</html>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string& text = c.text;
    ASSERT_TRUE(service_.SetReply("/nyx/api/live/getLive", c.status, text));
    // A new capture for each case, so a line logged for the first cannot satisfy or spoil the
    // checks of the second.
    rtcbase::testing::SdkLogCapture log(rtcbase::LS_SENSITIVE);
    listener_.calls.clear();
    unsigned callId = 0;
    ASSERT_EQ(0, live_->getLiveInfo(callId, "L"));
    ASSERT_TRUE(WaitCalls(1));
    EXPECT_EQ(1014, listener_.calls[0].result);
    // For the second case this looks for "scode=200,length=32".
    EXPECT_TRUE(log.Contains("scode=" + std::to_string(c.status) +
                             ",length=" + std::to_string(text.size())));
    EXPECT_FALSE(log.Contains("publishurl"));
    EXPECT_FALSE(log.Contains("hush"));
    Next();
  }
}

TEST_F(LiveServiceTest, StopAndDeleteCarryTheIdOfTheReply) {
  ASSERT_TRUE(service_.SetReply("/nyx/api/live/stop", 200,
                                "{\"result\":0,\"data\":{\"id\":\"S1\"}}"));
  ASSERT_TRUE(service_.SetReply("/nyx/api/live/delete", 404, "gone"));
  unsigned stop = 0, remove = 0;
  ASSERT_EQ(0, live_->stopLive(stop, "S1"));
  // The stop is answered before the delete is sent, which fixes the order of the two calls and
  // lets the checks below use their indexes.
  ASSERT_TRUE(WaitCalls(1));
  ASSERT_EQ(0, live_->deleteLive(remove, "D1"));
  ASSERT_TRUE(WaitCalls(2));
  EXPECT_EQ("stop", listener_.calls[0].slot);
  EXPECT_EQ("S1", listener_.calls[0].id);
  EXPECT_EQ(0, listener_.calls[0].result);
  EXPECT_EQ("delete", listener_.calls[1].slot);
  // The id that was asked for, D1, is not echoed when the delete fails; the call id is what ties
  // the callback to its request.
  EXPECT_EQ("", listener_.calls[1].id);
  EXPECT_EQ(1014, listener_.calls[1].result);
  EXPECT_EQ(remove, listener_.calls[1].callId);
}

TEST_F(LiveServiceTest, ASlowReplyTimesOutAfterFiveSeconds) {
  // Held: the answer never comes within the time-out.
  ASSERT_TRUE(service_.SetReply("/nyx/api/live/findLives", 200,
                                "{\"result\":0}", 6000));
  // The reply is held for 6000 ms, longer than the time-out, so the callback can only come from
  // the time-out itself.
  unsigned callId = 0;
  ASSERT_EQ(0, live_->findLiveInfos(callId, 0, 10, "a&b c"));
  // Makes sure the request has reached the service before the quiet period is measured.
  Next();
  // Well before the time-out nothing came.
  PumpFor(4000);
  EXPECT_TRUE(listener_.calls.empty());
  ASSERT_TRUE(Pump([&] { return !listener_.calls.empty(); }));
  // A time-out looks like any unreadable reply: 1014 and an empty list, with the call id that was
  // drawn for the request.
  EXPECT_EQ(1014, listener_.calls[0].result);
  EXPECT_EQ(callId, listener_.calls[0].callId);
  EXPECT_TRUE(listener_.calls[0].infos.empty());
}

TEST_F(LiveServiceTest, NoCallbackAfterTheListenerIsGone) {
  // The last argument holds the reply until Release is called, so the test decides what happens
  // before it goes out.
  ASSERT_TRUE(service_.SetReply("/nyx/api/live/getLive", 200, "{\"result\":0}",
                                0, true));
  unsigned callId = 0;
  ASSERT_EQ(0, live_->getLiveInfo(callId, "L"));
  // The request must be at the service before the listener is taken away; otherwise this would not
  // test a reply that was already awaited.
  Next();
  EXPECT_EQ(0, live_->setListener(nullptr));
  ASSERT_TRUE(service_.Release("/nyx/api/live/getLive"));
  // Without this wait the test could pass merely because the reply had not been sent yet.
  ASSERT_TRUE(service_.WaitServed("/nyx/api/live/getLive", 1));
  WakeWorkThread();
  // That nothing comes can only be shown by pumping for a fixed time, during which a wrong
  // callback would be delivered.
  PumpFor(300);
  EXPECT_TRUE(listener_.calls.empty());
  // Without a listener the operations still go out, from any thread.
  int result = -1;
  std::thread caller([&] { result = live_->getLiveInfo(callId, "L"); });
  // The main thread does not pump while it waits here, so the operation must be able to return
  // without it.
  caller.join();
  EXPECT_EQ(0, result);
  Next();
}

TEST_F(LiveServiceTest, ReleaseCancelsWhatIsPendingAndGetLiveMakesANewOne) {
  ASSERT_TRUE(service_.SetReply("/nyx/api/live/getLive", 200, "{\"result\":0}",
                                0, true));
  unsigned callId = 0;
  ASSERT_EQ(0, live_->getLiveInfo(callId, "L"));
  Next();
  // From here on live_ points to a deleted object and must not be used; the rest of the test works
  // with again.
  INYXLive::release();
  INYXLive::release();  // nothing left: nothing done
  ASSERT_TRUE(service_.Release("/nyx/api/live/getLive"));
  WakeWorkThread();
  PumpFor(300);
  EXPECT_TRUE(listener_.calls.empty());

  EXPECT_EQ(nullptr, INYXLive::getLive(nullptr));
  INYXLive* again = INYXLive::getLive(engine_);
  ASSERT_NE(nullptr, again);
  // As long as nothing releases it, a second getLive returns the same object.
  EXPECT_EQ(again, INYXLive::getLive(engine_));
  // A new object starts without a listener; the one set in SetUp went with the old object.
  again->setListener(&listener_);
  ASSERT_EQ(0, again->getLiveInfo(callId, "L"));
  ASSERT_TRUE(WaitCalls(1));
}

TEST_F(LiveServiceTest, RepliesRaceTheListenerChangesAndTheRelease) {
  ASSERT_TRUE(service_.SetReply("/nyx/api/live/getLive", 200,
                                "{\"result\":0,\"data\":{\"id\":\"L\"}}"));
  // Starts 40 requests from a second thread while the main thread keeps changing the listener. How
  // many callbacks arrive depends on timing, so their number is not checked.
  std::thread caller([this] {
    for (int i = 0; i < 40; ++i) {
      unsigned callId = 0;
      live_->getLiveInfo(callId, "L");
    }
  });
  for (int i = 0; i < 40; ++i) {
    // Even rounds detach the listener and odd ones attach it. Pumping after each change lets
    // callbacks posted earlier run while the listener is already another.
    live_->setListener(i % 2 ? &listener_ : nullptr);
    rtcbase::testing::PumpMainThreadPending();
  }
  // The thread uses live_, so it must have ended before the release below deletes the object.
  caller.join();
  live_->setListener(&listener_);
  unsigned callId = 0;
  ASSERT_EQ(0, live_->getLiveInfo(callId, "L"));
  // A short pump leaves it open whether the last reply has arrived, so the release may meet it at
  // any stage.
  PumpFor(20);
  INYXLive::release();
  // Taken right after the release: the later check demands that not one more callback gets
  // through, however many came before.
  const size_t delivered = listener_.calls.size();
  PumpFor(300);
  EXPECT_EQ(delivered, listener_.calls.size());
  for (const LiveCall& call : listener_.calls)
    EXPECT_TRUE(call.onMain);
}

TEST_F(LiveServiceTest, OperationsFromAnotherThreadRunOnTheWorkThread) {
  unsigned callId = 0;
  int result = -1;
  // callId and result are written on the other thread and read only after the join. The 0 in
  // result says the request was started; its outcome comes later through the listener.
  std::thread caller([&] { result = live_->findLiveInfos(callId, 2, 3, ""); });
  caller.join();
  EXPECT_EQ(0, result);
  EXPECT_NE(0u, callId);
  ASSERT_TRUE(WaitCalls(1));
  EXPECT_EQ(callId, listener_.calls[0].callId);
  // The callback arrives on the main thread although the operation was called from another one.
  EXPECT_TRUE(listener_.calls[0].onMain);
}

TEST_F(LiveServiceTest, TheEnginesUninitReleasesTheService) {
  ASSERT_TRUE(service_.SetReply("/nyx/api/live/getLive", 200, "{\"result\":0}",
                                0, true));
  unsigned callId = 0;
  ASSERT_EQ(0, live_->getLiveInfo(callId, "L"));
  Next();
  // No release is called here: the engine's own shutdown has to drop the service along with its
  // pending request.
  ASSERT_EQ(0, engine_->uninit());
  EXPECT_FALSE(engine_->isWorking());
  // A stopped engine gives no new service, so the release in TearDown finds nothing to delete.
  EXPECT_EQ(nullptr, INYXLive::getLive(engine_));
  ASSERT_TRUE(service_.Release("/nyx/api/live/getLive"));
  WakeWorkThread();
  PumpFor(300);
  EXPECT_TRUE(listener_.calls.empty());
}

}  // namespace
}  // namespace rtcimp

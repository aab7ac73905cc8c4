// The engine's room services against the fake service
// (tests/fixtures/rest_service.py): request paths and parameters as the
// service decodes them, answers through callbacks or the listener, the
// checks of ids and call ids, and answers that come too late.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxengine/roomservices.h"
#include "src/nyxengine/testing/recording_auth_client.h"
#include "src/nyxengine/testing/rest_service_fixture.h"

namespace rtcimp {
namespace {

using testing::RecordingAuthClient;
using testing::RestServiceFixture;
using testing::RunOn;
using testing::ServiceRequest;

// One answer as a listener or a callback received it.
struct Answer {
  std::string kind;
  uint32_t callId = 0;
  // Starts at -1, so an Answer that was never filled in cannot pass for a success, which is 0.
  int result = -1;
  vexo::nyx::RoomInfo room;
  std::string id;  // room id or user id
  uint32_t count = 0;
  // RecordingListener sets this from the signal thread itself, the free callbacks by exclusion:
  // there it only means "not the worker thread".
  bool onSignalThread = false;
};

// Answers are added on the signal or the worker thread and read on the test's thread, so the mutex
// guards each access to the list.
class Answers {
 public:
  void Add(const Answer& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(answer);
    changed_.notify_all();
  }
  // True as soon as at least |count| answers are in, so more may have come. Used the other way
  // round, EXPECT_FALSE(Wait(1, 100)) spends the whole 100 ms to show that nothing arrived.
  bool Wait(size_t count, int timeout_ms = 10000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return answers_.size() >= count; });
  }
  // Returns a copy made under the lock, so a test can walk it while further answers are still
  // being added.
  std::vector<Answer> Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

// Turns each room service result into an Answer. It owns neither pointer: both the list and the
// signal thread must outlive it.
class RecordingListener : public vexo::nyx::INYXEngine::IListener {
 public:
  RecordingListener(Answers* answers, rtcbase::RtThread* signal)
      : answers_(answers), signal_(signal) {}

  void onInitResult(vexo::nyx::Result) override {}
  void onUninitResult(vexo::nyx::Result) override {}
  void onGetRoomResult(vexo::nyx::uint32 callId,
                       vexo::nyx::Result result,
                       const vexo::nyx::RoomInfo& room) override {
    Answer a = Make("getRoom", callId, result);
    a.room = room;
    answers_->Add(a);
  }
  // The list of rooms is dropped; the tests only check that no findRooms answer arrives.
  void onFindRoomsResult(vexo::nyx::uint32 callId,
                         vexo::nyx::Result result,
                         const vexo::nyx::RoomInfosType&) override {
    answers_->Add(Make("findRooms", callId, result));
  }
  void onScheduleRoomResult(vexo::nyx::uint32 callId,
                            vexo::nyx::Result result,
                            const vexo::RoomId& roomId) override {
    Answer a = Make("scheduleRoom", callId, result);
    a.id = roomId;
    answers_->Add(a);
  }
  void onCancelRoomResult(vexo::nyx::uint32 callId,
                          vexo::nyx::Result result,
                          const vexo::RoomId& roomId) override {
    Answer a = Make("cancelRoom", callId, result);
    a.id = roomId;
    answers_->Add(a);
  }
  void onGetUsersCountResult(vexo::nyx::uint32 callId,
                             vexo::nyx::Result result,
                             vexo::nyx::uint32 usersCount,
                             const vexo::RoomId& roomId) override {
    Answer a = Make("getUsersCount", callId, result);
    a.count = usersCount;
    a.id = roomId;
    answers_->Add(a);
  }
  void onCallOutgoingDeviceResult(vexo::nyx::uint32 callId,
                                  vexo::nyx::Result result,
                                  const vexo::UserId& userId) override {
    Answer a = Make("callOutgoingDevice", callId, result);
    a.id = userId;
    answers_->Add(a);
  }

 private:
  // Must run inside the listener call itself, since the thread check looks at whichever thread is
  // running now.
  Answer Make(const char* kind, uint32_t callId, int result) {
    Answer a;
    a.kind = kind;
    a.callId = callId;
    a.result = result;
    a.onSignalThread = signal_->isCurrent();
    return a;
  }

  Answers* answers_;
  rtcbase::RtThread* signal_;
};

// The callbacks are free functions: they report to the running test.
Answers* g_callback_answers = nullptr;
// Set by the fixture's constructor and null again after TearDown, so a callback that ran outside a
// test would dereference null.
rtcbase::RtThread* g_worker = nullptr;

void OnRoomCallback(vexo::nyx::uint32 callId,
                    vexo::nyx::Result result,
                    const vexo::nyx::RoomInfo& room) {
  Answer a;
  a.kind = "roomCallback";
  a.callId = callId;
  a.result = result;
  a.room = room;
  // A free function cannot reach the fixture's signal thread, so the flag is derived from the
  // worker: false means the callback ran there.
  a.onSignalThread = !g_worker->isCurrent();
  g_callback_answers->Add(a);
}

void OnRoomIdCallback(vexo::nyx::uint32 callId,
                      vexo::nyx::Result result,
                      const vexo::RoomId& roomId) {
  Answer a;
  a.kind = "roomIdCallback";
  a.callId = callId;
  a.result = result;
  a.id = roomId;
  a.onSignalThread = !g_worker->isCurrent();
  g_callback_answers->Add(a);
}

// SetUp gives the same pair to the service and to the client; authentication depends on the two
// matching.
const char kAccessKey[] = "ak-rooms";
const char kSecretKey[] = "sk-rooms";

class RoomServicesTest : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, so worker_ is already set when the body
  // copies it to g_worker.
  RoomServicesTest()
      : service_(RestServiceFixture::kHttp),
        listener_(&answers_, &signal_),
        services_(&client_, &engine_lock_) {
    g_callback_answers = &callback_answers_;
    g_worker = worker_;
  }

  // The order matters: the service learns its keys before the client authenticates, and the
  // services have their worker and listener before a test can make a call.
  void SetUp() override {
    ASSERT_TRUE(service_.ok()) << service_.error();
    ASSERT_TRUE(signal_.Start());
    services_.setWorkerThread(worker_);
    services_.setListener(&listener_, &signal_);
    // Authenticated for real: every request must carry the right token.
    ASSERT_TRUE(service_.SetKeys(kAccessKey, kSecretKey));
    RunOn(worker_, [this] {
      ASSERT_EQ(0, client_.initRestFul(service_.url(), kAccessKey, kSecretKey));
    });
    // onAuthenticate sets the working status before it records the result, so once this wait
    // returns the client counts as working.
    ASSERT_TRUE(client_.WaitResults(1));
    ASSERT_EQ(std::vector<int>{0}, client_.results());
    ServiceRequest auth;
    // Takes the authentication request off the queue. Left there, it would be the first one a test
    // reads, and the checks that no request was sent would fail.
    ASSERT_TRUE(service_.NextRequest(&auth));
    // The token belongs to the worker thread's side of the client, so it is copied there once; the
    // tests then compare it with the query of each request.
    RunOn(worker_, [this] { token_ = client_.getToken(); });
  }

  void TearDown() override {
    // The worker thread outlives the fixture, so the transfers and the registered callbacks must
    // be gone before the globals they report through become null. Both steps run in one call on
    // the worker, with RunOn waiting for it to end.
    RunOn(worker_, [this] {
      client_.uninitRestFul();
      services_.clearCallbacks();
    });
    signal_.Stop();
    g_callback_answers = nullptr;
    g_worker = nullptr;
  }

  // Whether |done| holds on the worker thread within ten seconds.
  template <class F>
  bool WaitOnWorker(const F& done) {
    // 2000 rounds with a sleep of 5 ms each make the ten seconds; the time spent on the worker
    // comes on top. |done| runs on the worker so that it can read the client's state there.
    for (int i = 0; i < 2000; ++i) {
      bool holds = false;
      RunOn(worker_, [&] { holds = done(); });
      if (holds)
        return true;
      rtcbase::RtThread::sleepMs(5);
    }
    return false;
  }

  // The answer of the one call made, waiting for it.
  Answer OnlyAnswer(Answers* answers) {
    // A function that returns a value cannot use ASSERT_TRUE, so a timeout is reported and the
    // code goes on; the empty case below then returns a default Answer instead of reading past the
    // end.
    EXPECT_TRUE(answers->Wait(1));
    std::vector<Answer> got = answers->Get();
    // Catches a second answer only if it has already arrived; a later one goes unseen here.
    EXPECT_EQ(1u, got.size());
    return got.empty() ? Answer() : got[0];
  }

  RestServiceFixture service_;
  // The SDK's own worker thread, as the engine uses it: it outlives every
  // transfer, cancelled ones included, which end by posting to it.
  rtcbase::RtThread* const worker_ = rtcbase::RtThread::sdkThread();
  rtcbase::RtThread signal_;
  Answers answers_;
  Answers callback_answers_;
  RecordingListener listener_;
  std::recursive_mutex engine_lock_;
  RecordingAuthClient client_;
  // Declared after the client and the lock it is given, so it is destroyed before them.
  RoomServices services_;
  std::string token_;
};

// A vector of pairs and not a map: comparing two of them also checks the order of the parameters
// and finds extra or repeated ones.
typedef std::vector<std::pair<std::string, std::string>> Query;

// The values hold reserved characters on purpose. A raw "&" in "Weekly & review" would end the
// topic early, and a raw "+" in "owner+1" is read as a space by form decoding, so the comparison
// fails unless both are escaped.
TEST_F(RoomServicesTest, SendsEachOperationsPathAndParametersInOrder) {
  vexo::nyx::RoomInfo room;
  room.topic = "Weekly & review";
  room.ownerId = "owner+1";
  room.roomId = "r/7";
  room.voiceActivated = true;
  struct Case {
    std::function<int(uint32_t&)> call;
    const char* path;
    Query query;
  } cases[] = {
      {[&](uint32_t& id) { return services_.getRoomByRoomId(id, "r 1"); },
       "/rtc/room/get",
       {{"access_tocken", token_}, {"room_id", "r 1"}}},
      {[&](uint32_t& id) { return services_.getRoomByAppRoomId(id, "app=1&x"); },
       "/rtc/room/get_by_room_extend_id",
       {{"access_tocken", token_}, {"room_extend_id", "app=1&x"}}},
      {[&](uint32_t& id) { return services_.scheduleRoom(id, room); },
       "/sdkapi/v2/room/create",
       {{"token", token_},
        {"topic", "Weekly & review"},
        {"user_id", "owner+1"},
        {"enable_voice_activated", "true"},
        {"room_id", "r/7"}}},
      {[&](uint32_t& id) { return services_.cancelRoom(id, "r1"); },
       "/rtc/room/del",
       {{"access_tocken", token_}, {"room_id", "r1"}}},
      {[&](uint32_t& id) { return services_.getUsersCount(id, "r1"); },
       "/rtc/room/get_user_number",
       {{"access_tocken", token_}, {"room_id", "r1"}}},
      {[&](uint32_t& id) {
         // The arguments go in as name, room, address, user, while the query carries user_id
         // before uri; distinct values show up any mix-up of the two.
         return services_.callOutgoingDevice(id, "Room 3", "r1", "sip:a@b.c?x=1",
                                             "u-9");
       },
       "/sdkapi/v2/device/call",
       {{"token", token_},
        {"name", "Room 3"},
        {"room_id", "r1"},
        {"user_id", "u-9"},
        {"uri", "sip:a@b.c?x=1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Zero asks for a fresh id, which the call writes back; fresh ids are expected to start no
    // lower than 2.
    uint32_t callId = 0;
    EXPECT_EQ(0, c.call(callId));
    EXPECT_GE(callId, 2u);
    ServiceRequest request;
    // Reading the request before the next call is made ties each request to its own case.
    ASSERT_TRUE(service_.NextRequest(&request));
    EXPECT_EQ("GET", request.method);
    EXPECT_EQ(c.path, request.path);
    // The parameter names are compared letter for letter: the /rtc/ paths take the token as
    // "access_tocken", the /sdkapi/ paths as "token".
    EXPECT_EQ(c.query, request.query);
  }
  // Every path answers 404 here: six answers, all through the listener,
  // the outgoing call's with the general failure.
  ASSERT_TRUE(answers_.Wait(6));
  // Each answer is judged by its kind and not by its position, so the order of arrival does not
  // matter.
  for (const Answer& a : answers_.Get()) {
    EXPECT_EQ(a.kind == "callOutgoingDevice" ? 1001 : 1014, a.result) << a.kind;
    EXPECT_TRUE(a.onSignalThread) << a.kind;
  }
}

TEST_F(RoomServicesTest, ScheduleDefaultsTopicAndLeavesAnEmptyRoomIdOut) {
  vexo::nyx::RoomInfo room;
  room.ownerId = "u1";
  uint32_t callId = 0;
  ASSERT_EQ(0, services_.scheduleRoom(callId, room));
  ServiceRequest request;
  ASSERT_TRUE(service_.NextRequest(&request));
  // The whole query is compared, which proves that room_id is absent and not sent as an empty
  // value.
  EXPECT_EQ((Query{{"token", token_},
                   {"topic", "room_Topic"},
                   {"user_id", "u1"},
                   {"enable_voice_activated", "false"}}),
            request.query);
}

TEST_F(RoomServicesTest, CallIdsAreFreshForZeroAndKeptOtherwise) {
  uint32_t callId = 0;
  ASSERT_EQ(0, services_.getRoomByRoomId(callId, "r1"));
  const uint32_t first = callId;
  EXPECT_GE(first, 2u);
  // callId now holds the first call's id, which may still be in flight. The listener form accepts
  // it again, unlike the callback form, which refuses an id in use.
  ASSERT_EQ(0, services_.getRoomByRoomId(callId, "r1"));
  EXPECT_EQ(first, callId);
  ASSERT_TRUE(answers_.Wait(2));
  for (const Answer& a : answers_.Get())
    EXPECT_EQ(first, a.callId);
}

TEST_F(RoomServicesTest, ChecksIdsAndWorkingState) {
  uint32_t callId = 0;
  EXPECT_EQ(1008, services_.getRoomByRoomId(callId, ""));
  EXPECT_EQ(1008, services_.getRoomByAppRoomId(callId, ""));
  EXPECT_EQ(1008, services_.cancelRoom(callId, ""));
  EXPECT_EQ(1008, services_.getUsersCount(callId, ""));
  // The id check comes before an id is handed out, so a refused call leaves the zero untouched.
  EXPECT_EQ(0u, callId);
  // findRooms is refused with 1004 even while the client is working and whatever the filter.
  EXPECT_EQ(1004, services_.findRooms(callId, "anything"));

  // Moves the client's status back from 2 to 1, on the thread its requests are made on. The ids
  // below are valid, so 1015 can only come from that state.
  RunOn(worker_, [this] { client_.markStopped(); });
  EXPECT_EQ(1015, services_.getRoomByRoomId(callId, "r1"));
  EXPECT_EQ(1015, services_.scheduleRoom(callId, vexo::nyx::RoomInfo()));
  EXPECT_EQ(1015, services_.callOutgoingDevice(callId, "n", "r1", "sip:x", "u"));
  // Means something only because SetUp has already taken the authentication request off the queue.
  EXPECT_FALSE(service_.HasRequest(100));
  // Neither the refused calls nor findRooms ever answer.
  EXPECT_FALSE(answers_.Wait(1, 100));
}

TEST_F(RoomServicesTest, CallbackFormChecksItsCallIdAndFunction) {
  uint32_t callId = 0;
  // Zero, which asks the listener form for a fresh id, is refused here: with a callback the caller
  // must choose the id.
  EXPECT_EQ(1008, services_.getRoomByRoomId(callId, "r1", OnRoomCallback));
  callId = 900;
  EXPECT_EQ(1008, services_.getRoomByRoomId(callId, "r1", nullptr));
  EXPECT_EQ(1008, services_.scheduleRoom(callId, vexo::nyx::RoomInfo(), nullptr));
  // The reply is held, so id 900 surely stays in use during the checks that follow.
  ASSERT_TRUE(service_.SetReply("/rtc/room/get", 200, "{\"ret\":0,\"room_id\":\"r1\"}",
                                0, true));
  ASSERT_EQ(0, services_.getRoomByRoomId(callId, "r1", OnRoomCallback));
  EXPECT_TRUE(services_.hasUsedCallId(900));
  // The id "app" and the function are both valid; the call fails because 900 is taken, although by
  // a different operation.
  EXPECT_EQ(1008, services_.getRoomByAppRoomId(callId, "app", OnRoomCallback));
  // A failed start registers nothing.
  uint32_t other = 901;
  EXPECT_EQ(1008, services_.getRoomByRoomId(other, "", OnRoomCallback));
  EXPECT_FALSE(services_.hasUsedCallId(901));

  ASSERT_TRUE(service_.Release("/rtc/room/get"));
  // Waits until OnRoomCallback has added its answer, which also orders the checks below after the
  // callback's start.
  const Answer a = OnlyAnswer(&callback_answers_);
  EXPECT_EQ("roomCallback", a.kind);
  EXPECT_EQ(900u, a.callId);
  EXPECT_EQ(0, a.result);
  EXPECT_EQ("r1", a.room.roomId);
  EXPECT_FALSE(a.onSignalThread);  // called on the worker thread
  // There is no wait between the callback's answer and this check, so it relies on the id being
  // freed before the callback is called.
  EXPECT_FALSE(services_.hasUsedCallId(900));
  EXPECT_FALSE(answers_.Wait(1, 100));  // not the listener as well
}

TEST_F(RoomServicesTest, ScheduleAnswersThroughItsCallback) {
  ASSERT_TRUE(service_.SetReply("/sdkapi/v2/room/create", 200,
                                "{\"ret\":0,\"room_id\":\"new-5\"}"));
  uint32_t callId = 77;
  // An empty RoomInfo is enough: scheduling does not refuse an empty room id, and the id in the
  // answer is the one the service chose.
  ASSERT_EQ(0, services_.scheduleRoom(callId, vexo::nyx::RoomInfo(), OnRoomIdCallback));
  const Answer a = OnlyAnswer(&callback_answers_);
  EXPECT_EQ("roomIdCallback", a.kind);
  EXPECT_EQ(77u, a.callId);
  EXPECT_EQ("new-5", a.id);
}

TEST_F(RoomServicesTest, ReadsTheRoomFromALookUpReply) {
  ASSERT_TRUE(service_.SetReply(
      "/rtc/room/get_by_room_extend_id", 200,
      "{\"ret\":0,\"room_id\":\"r1\",\"topic\":\"Weekly\",\"owner_id\":\"u1\","
      "\"host_id\":\"u2\",\"host_password\":\"hp\",\"room_extend_id\":\"app-1\","
      "\"attendee_max\":50,\"max_audio\":4,\"max_video\":9,\"room_mode\":3,"
      "\"room_type\":7}"));
  uint32_t callId = 0;
  ASSERT_EQ(0, services_.getRoomByAppRoomId(callId, "app-1"));
  const Answer a = OnlyAnswer(&answers_);
  EXPECT_EQ(0, a.result);
  // callId went in as 0, so this compares the answer with the fresh id the call wrote back.
  EXPECT_EQ(callId, a.callId);
  EXPECT_EQ("r1", a.room.roomId);
  EXPECT_EQ("Weekly", a.room.topic);
  // The reply has no name of its own for the room; the topic fills both fields.
  EXPECT_EQ("Weekly", a.room.roomName);
  EXPECT_EQ("u1", a.room.ownerId);
  EXPECT_EQ("u2", a.room.hostId);
  EXPECT_EQ("hp", a.room.hostPassword);
  EXPECT_EQ("app-1", a.room.appRoomId);
  EXPECT_EQ(50u, a.room.maxAttendee);
  EXPECT_EQ(4u, a.room.maxAudio);
  EXPECT_EQ(9u, a.room.maxVideo);
  EXPECT_EQ(6u, a.room.roomMode);  // peer-to-peer, attributes 6, bit 0 clear
}

// Modes 1 and 2 set bit 31, 3 and 4 clear it. The low bits come from the type without its bit 0:
// 0x00100003 with type 1 becomes 0x00100000, losing the old 3 but keeping bit 20. With type
// 0xFFFFFFFF, 0x80F00000 becomes 0x80FFFFFE, so bits 24 to 30 are not taken from the type either.
TEST(RoomModeTest, FollowsTheServiceModeAndType) {
  const struct {
    uint32_t before;
    // 64 bits wide, so 0xFFFFFFFF arrives as 4294967295 and not as -1.
    int64_t mode, type;
    uint32_t after;
  } cases[] = {
      {0, 1, 6, 0x80000006u},
      {0, 2, 0, 0x80000000u},
      {0x80000000u, 3, 6, 6},
      {0x80000000u, 4, 0, 0},
      {0x80F00000u, 9, 0xFFFFFFFF, 0x80FFFFFEu},  // other modes keep bit 31
      {0x00100003u, 0, 1, 0x00100000u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.after, RoomServices::roomModeFromReply(c.before, c.mode, c.type))
        << c.mode << " " << c.type;
  }
}

// One scripted reply and what the listener must get from it. |status| is the HTTP status and
// |result| the code delivered; |count| and |id| are 0 and "" where the answer carries none.
struct ReplyCase {
  const char* path;
  int status;
  const char* body;
  int result;
  uint32_t count;
  const char* id;
};

class RoomServicesReplyTest : public RoomServicesTest,
                              public ::testing::WithParamInterface<ReplyCase> {};

// The path of the case also selects the method to call, and a path not named below falls through
// to getRoomByRoomId. A new row for another operation needs its own branch.
TEST_P(RoomServicesReplyTest, DeliversTheResult) {
  const ReplyCase& c = GetParam();
  ASSERT_TRUE(service_.SetReply(c.path, c.status, c.body));
  uint32_t callId = 0;
  const std::string path = c.path;
  int started = -1;
  if (path == "/rtc/room/get_user_number")
    started = services_.getUsersCount(callId, "r1");
  else if (path == "/rtc/room/del")
    started = services_.cancelRoom(callId, "r1");
  else if (path == "/sdkapi/v2/device/call")
    started = services_.callOutgoingDevice(callId, "n", "r1", "sip:x", "u");
  else
    started = services_.getRoomByRoomId(callId, "r1");
  ASSERT_EQ(0, started);
  const Answer a = OnlyAnswer(&answers_);
  EXPECT_EQ(c.result, a.result);
  EXPECT_EQ(c.count, a.count);
  // A getRoom answer has its id inside the room, the others in |id|.
  EXPECT_EQ(c.id, a.kind == "getRoom" ? a.room.roomId : a.id);
  // Starts at 1, so the check below passes only if the worker really reported 0.
  size_t pending = 1;
  RunOn(worker_, [&] { pending = client_.pendingCount(); });
  EXPECT_EQ(0u, pending);
}

// A non-zero "ret" is delivered as it is and the other members are ignored, as with 404 and
// room_id "r1". A missing "ret" counts as success, but a "ret" of the wrong type, a body that is
// no object or HTTP 500 gives 1014. Members of the wrong type read as empty. The user count comes
// from the first list entry; 70000 is above 65535, so cut to 16 bits it would read 4464.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RoomServicesReplyTest,
    ::testing::Values(
        // Counts keep 32 bits.
        ReplyCase{"/rtc/room/get_user_number", 200,
                  "{\"ret\":0,\"user_count_list\":[{\"user_count\":70000,"
                  "\"room_id\":\"r1\"},{\"user_count\":3,\"room_id\":\"r2\"}]}",
                  0, 70000, "r1"},
        ReplyCase{"/rtc/room/get_user_number", 200,
                  "{\"ret\":0,\"user_count_list\":[]}", 0, 0, ""},
        ReplyCase{"/rtc/room/get_user_number", 200,
                  "{\"ret\":0,\"user_count_list\":{\"user_count\":5}}", 0, 0, ""},
        ReplyCase{"/rtc/room/del", 200, "{\"ret\":0,\"room_id\":\"r1\"}", 0, 0,
                  "r1"},
        ReplyCase{"/rtc/room/del", 200, "{\"ret\":404,\"msg\":\"room not found\"}",
                  404, 0, ""},
        ReplyCase{"/rtc/room/get", 200,
                  "{\"ret\":404,\"msg\":\"room not found\",\"room_id\":\"r1\"}", 404,
                  0, ""},
        ReplyCase{"/rtc/room/get", 500, "{\"ret\":0,\"room_id\":\"r1\"}", 1014, 0,
                  ""},
        ReplyCase{"/rtc/room/get", 200, "[]", 1014, 0, ""},
        ReplyCase{"/rtc/room/get", 200, "{\"ret\":\"0\"}", 1014, 0, ""},
        ReplyCase{"/rtc/room/get", 200, "{\"room_id\":[1],\"room_mode\":\"x\"}", 0,
                  0, ""},
        ReplyCase{"/sdkapi/v2/device/call", 200,
                  "{\"ret\":0,\"user_id\":\"sip-u1\",\"call_id\":12}", 0, 0,
                  "sip-u1"},
        // A call that got no service answer keeps the general failure.
        ReplyCase{"/sdkapi/v2/device/call", 500, "", 1001, 0, ""},
        ReplyCase{"/sdkapi/v2/device/call", 200, "\"x\"", 1001, 0, ""}));

// Authentication is scripted to succeed, so this client counts as working while its token is not
// the one the service expects. The refusal therefore comes from the service, and its 803 reaches
// the listener unchanged.
TEST_F(RoomServicesTest, AWrongTokenIsTheServicesFailure) {
  RunOn(worker_, [this] {
    // A root client with another token: the service refuses it.
    client_.uninitRestFul();
  });
  // Declared before the services that are given its address, so it is destroyed after them.
  RecordingAuthClient stranger;
  RoomServices services(&stranger, &engine_lock_);
  services.setWorkerThread(worker_);
  services.setListener(&listener_, &signal_);
  ASSERT_TRUE(service_.SetReply("/rtc/auth/valid", 200,
                                "{\"ret\":0,\"random\":\"r\",\"key\":\"k\"}"));
  RunOn(worker_, [&] { ASSERT_EQ(0, stranger.initRestFul(service_.url(), "x", "y")); });
  ASSERT_TRUE(stranger.WaitResults(1));
  uint32_t callId = 0;
  ASSERT_EQ(0, services.cancelRoom(callId, "r1"));
  const Answer a = OnlyAnswer(&answers_);
  EXPECT_EQ(803, a.result);
  // The local client must be shut down on the worker before it goes out of scope; TearDown only
  // handles the fixture's own.
  RunOn(worker_, [&] { stranger.uninitRestFul(); });
}

// One held call answers through a callback and one through the listener, so both ways of delivery
// are checked after the stop.
TEST_F(RoomServicesTest, AnswersAfterStoppingAreDroppedAndFreeTheirIds) {
  ASSERT_TRUE(service_.SetReply("/rtc/room/get", 200, "{\"ret\":0,\"room_id\":\"r1\"}",
                                0, true));
  ASSERT_TRUE(
      service_.SetReply("/rtc/room/get_user_number", 200, "{\"ret\":0}", 0, true));
  uint32_t callId = 500;
  ASSERT_EQ(0, services_.getRoomByRoomId(callId, "r1", OnRoomCallback));
  uint32_t plainId = 0;
  ASSERT_EQ(0, services_.getUsersCount(plainId, "r1"));
  // Two requests are expected, and both must have reached the service before the stop, so that
  // only their answers remain outstanding.
  EXPECT_TRUE(service_.HasRequest(5000));
  EXPECT_TRUE(service_.HasRequest(5000));
  // The engine stops working while the answers are on their way.
  RunOn(worker_, [this] { client_.markStopped(); });
  ASSERT_TRUE(service_.Release("/rtc/room/get"));
  ASSERT_TRUE(service_.Release("/rtc/room/get_user_number"));
  // Both answers are handled (their requests go) and dropped.
  EXPECT_TRUE(WaitOnWorker([this] { return client_.pendingCount() == 0; }));
  // The callback is never called, yet its id must become free again, or 500 would stay refused.
  EXPECT_FALSE(services_.hasUsedCallId(500));
  EXPECT_FALSE(callback_answers_.Wait(1, 50));
  EXPECT_FALSE(answers_.Wait(1, 50));
}

// Unlike a mere stop, this shuts the client down while the reply is still held, so the id must be
// free before any answer exists.
TEST_F(RoomServicesTest, UninitCancelsAndFreesTheCallIds) {
  ASSERT_TRUE(service_.SetReply("/rtc/room/get", 200, "{\"ret\":0}", 0, true));
  uint32_t callId = 600;
  ASSERT_EQ(0, services_.getRoomByRoomId(callId, "r1", OnRoomCallback));
  EXPECT_TRUE(service_.HasRequest(5000));
  RunOn(worker_, [this] {
    client_.uninitRestFul();
    services_.clearCallbacks();
  });
  EXPECT_FALSE(services_.hasUsedCallId(600));
  ASSERT_TRUE(service_.Release("/rtc/room/get"));
  // Makes sure the late reply was really written; without this the silence checked below could
  // just mean it had not been sent yet.
  ASSERT_TRUE(service_.WaitServed("/rtc/room/get", 1));
  rtcbase::RtThread::sleepMs(50);
  // After the pause in which a late transfer can end and post, an empty call makes a round trip
  // through the worker before the final check.
  RunOn(worker_, [] {});
  EXPECT_FALSE(callback_answers_.Wait(1, 50));
}

}  // namespace
}  // namespace rtcimp

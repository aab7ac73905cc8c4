// The server exporter against a scripted module: the requests it sends for
// creation, choices, pause/resume and stop, the merging of bursts of changes,
// and the handling of the media server's replies.

#include "src/localrecorder/exporterserveimp.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/localrecorder/testing/fake_exporter_owner.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/pdu/room_pdu_envelope.h"

namespace rtcimp {
namespace {

using vexo::nyx::ExporterInfo;

// One request as the exporter handed it over; the body stays serialized, so each test parses it as
// the message type it expects.
struct Sent {
  int type;
  std::string body;
};

// Stands in for the module without any thread or timer: requests, delays, tasks and results are
// only noted down, and a posted task waits until the test calls RunTasks. A test thus decides
// itself what happens before and after a delayed update.
class ScriptedHost : public ServeExporterHost {
 public:
  int sendServeRequest(int type, const std::string& body) override {
    // Noted before the result is returned, so an attempt that fails through sendResult is found in
    // |sent| as well.
    sent.push_back({type, body});
    return sendResult;
  }
  void postServeTask(int delayMs, std::function<void()> task) override {
    delays.push_back(delayMs);
    tasks.push_back(task);
  }
  void notifyResult(const std::string& eId,
                    int result,
                    const std::string& msg) override {
    results.push_back(eId + " " + std::to_string(result) + " " + msg);
  }
  // Runs the tasks posted so far, as the work thread would once due.
  void RunTasks() {
    // The queue is emptied before the first task runs: a task that posts another one neither
    // changes the vector being walked nor runs its successor in the same round. |delays| is not
    // emptied and keeps the whole history.
    std::vector<std::function<void()>> due;
    due.swap(tasks);
    for (auto& task : due)
      task();
  }
  std::vector<int> Types() const {
    std::vector<int> types;
    for (const Sent& s : sent)
      types.push_back(s.type);
    return types;
  }

  int sendResult = 0;
  std::vector<Sent> sent;
  std::vector<int> delays;
  std::vector<std::function<void()>> tasks;
  std::vector<std::string> results;
};

// Checks with EXPECT_TRUE because the ASSERT macros of gtest work only in functions returning
// void; after a failed parse the caller goes on with whatever the message holds.
template <class M>
M Parse(const Sent& sent) {
  M message;
  EXPECT_TRUE(message.ParseFromString(sent.body));
  return message;
}

// The id is 1 whatever request is being answered; the tests rely on a creation reply finding its
// item by exporter id, not by request number.
std::string CreateReply(const std::string& eId,
                        int result,
                        const std::string& playUrls) {
  room_pdu::OutgoingCreateStreamsExporterRep rep;
  rep.set_id(1);
  rep.set_result(result);
  rep.set_msg("m");
  rep.set_exporter_id(eId);
  rep.set_play_urls(playUrls);
  return room_pdu::SerializeBody(rep);
}

// Carries both addresses, so a test sees which one an item picks: a livecast "publish_url", a
// recorder "play_url".
const char kUrls[] =
    "{\"publish_url\":\"rtmp://s/app/live\",\"play_url\":\"http://s/p.flv\"}";

class ExporterServeTest : public ::testing::Test {
 protected:
  // A server item of |type| registered as |eId| with a callback that
  // records what it hears.
  int Create(int type, const std::string& eId, const std::string& dest = "") {
    std::string id = eId;
    ExporterItem::ViewInfo view(640, 360, 800);
    return exporter_.createExporter(
        ExporterItem::createExporter(type, id, dest), view,
        [this](int result, const ExporterInfo& info) {
          created_.push_back(result);
          infos_.push_back(info);
        });
  }
  // The cast holds because Create is used here with the types 4, 5 and 6 only, all of them server
  // items; for an unknown id the null pointer stays null.
  ExporterItemServe* Item(const std::string& eId) {
    return static_cast<ExporterItemServe*>(exporter_.findById(eId));
  }

  // The order matters: |exporter_| receives pointers to the two members above it, so they must be
  // constructed before it and destroyed after it.
  testing::FakeExporterOwner owner_;
  ScriptedHost host_;
  Exporter4Serve exporter_{&owner_, &host_};
  std::vector<int> created_;
  std::vector<ExporterInfo> infos_;
};

TEST_F(ExporterServeTest, TheCreateRequestCarriesTheItemsDescription) {
  struct Case {
    int itemType;
    room_pdu::ExporterType wire;
  } cases[] = {{4, room_pdu::EXPORTER_TYPE_RECORD},
               {5, room_pdu::EXPORTER_TYPE_RECORD_REAL_TIME},
               {6, room_pdu::EXPORTER_TYPE_LIVER}};
  // Continues over the cases, since they share one exporter and with it one request counter: the
  // three creations carry 1, 2 and 3.
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemType);
    const std::string eId = "e" + std::to_string(c.itemType);
    ASSERT_EQ(0, Create(c.itemType, eId));
    ASSERT_EQ(9025, host_.sent.back().type);
    auto req = Parse<room_pdu::OutgoingCreateStreamsExporterReq>(host_.sent.back());
    EXPECT_EQ(++id, req.id());
    EXPECT_EQ(eId, req.exporter_id());
    EXPECT_EQ("room-1", req.room_id());
    EXPECT_EQ("me", req.creator_id());
    EXPECT_EQ(c.wire, req.exporter_type());
    EXPECT_EQ(640, req.viewwidth());
    EXPECT_EQ(360, req.viewheight());
    EXPECT_EQ(800, req.outbitrate());
    EXPECT_EQ(15, req.outfps());
    // An optional field that is left unset, which is not the same as being sent with the value
    // false.
    EXPECT_FALSE(req.has_auto_close());
  }
}

// The item is registered before its request goes out, so a failed send has to take it back; the
// send path's code reaches the caller unchanged.
TEST_F(ExporterServeTest, AFailedCreateSendRemovesTheItem) {
  host_.sendResult = 1016;
  EXPECT_EQ(1016, Create(4, "e1"));
  EXPECT_EQ(nullptr, exporter_.findById("e1"));
  EXPECT_EQ(0u, exporter_.itemCount());
}

TEST_F(ExporterServeTest, ChangesWithinTheDelayTravelAsOneRequest) {
  ASSERT_EQ(0, Create(4, "e1"));
  ASSERT_EQ(0, exporter_.selectAudio("e1", "userId2allUser"));
  ASSERT_EQ(0, exporter_.selectSingleVideo("e1", "u2_cam"));
  ASSERT_EQ(0, exporter_.selectSingleVideo("e1", "u3_cam"));
  // Three changes but one task: the first marks the item as pending, and the others find the mark
  // and post nothing.
  ASSERT_EQ(1u, host_.tasks.size());
  EXPECT_EQ(100, host_.delays[0]);
  host_.RunTasks();
  ASSERT_EQ((std::vector<int>{9025, 9027}), host_.Types());
  auto req = Parse<room_pdu::OutgoingSelectStreamReq>(host_.sent[1]);
  // The task reads the item when it runs, not when it was posted, so the later "u3_cam" has
  // replaced "u2_cam". The user id "u3" is derived from the device id.
  EXPECT_EQ("u3_cam", req.video_resource_id());
  EXPECT_EQ("u3", req.video_user_id());
  EXPECT_EQ("userId2allUser", req.audio_user_id());
  EXPECT_EQ("room-1", req.room_id());
  EXPECT_FALSE(Item("e1")->updatePending());
  // The next change schedules anew.
  ASSERT_EQ(0, exporter_.selectAudio("e1", "u2"));
  // RunTasks emptied the queue, so this one task is new; were the pending mark still set, the
  // change would never be sent.
  EXPECT_EQ(1u, host_.tasks.size());
}

TEST_F(ExporterServeTest, AMixedPictureSendsItsVideosAndLayout) {
  for (bool autoLayout : {false, true}) {
    SCOPED_TRACE(autoLayout);
    // Types() covers everything sent so far; without this the second round would still see 9025,
    // 9029 and 9031 of the first.
    host_.sent.clear();
    ASSERT_EQ(0, Create(4, "e1"));
    ExporterItem::VideoInfos videos = {
        ExporterItem::VideoInfo("u2_cam", 0, 0, 0.5f, 0.5f, 1),
        ExporterItem::VideoInfo("u3_cam", 0.5f, 0, 0.5f, 0.5f, 2)};
    ASSERT_EQ(0, exporter_.selectMixedVideos("e1", videos));
    // Set after the videos but before the task runs, so the layout still travels in the same
    // request.
    Item("e1")->setAutoLayout(autoLayout);
    host_.RunTasks();
    ASSERT_EQ((std::vector<int>{9025, 9029}), host_.Types());
    auto req = Parse<room_pdu::OutgoingMixStreamsReq>(host_.sent[1]);
    ASSERT_EQ(2, req.videos_size());
    EXPECT_EQ("u3", req.videos(1).owner_user_id());
    EXPECT_EQ("u3_cam", req.videos(1).video_resource_id());
    // The automatic layout leaves the places to the server.
    EXPECT_FLOAT_EQ(autoLayout ? 0.f : 0.5f, req.videos(1).x());
    // The stacking order is sent under both layouts; only the places depend on the mode.
    EXPECT_EQ(2, req.videos(1).zoder());
    EXPECT_EQ(autoLayout ? 1 : 0, static_cast<int>(req.layoutmode()));
    // Frees the id "e1" for the next round.
    exporter_.stopItem("e1");
  }
}

// Stopping does not withdraw the posted task. It still runs, finds no item under its id and ends
// without a 9027.
TEST_F(ExporterServeTest, AnUpdateDueAfterItsItemStoppedSendsNothing) {
  ASSERT_EQ(0, Create(4, "e1"));
  ASSERT_EQ(0, exporter_.selectSingleVideo("e1", "u2_cam"));
  ASSERT_EQ(0, exporter_.stopItem("e1"));
  host_.RunTasks();
  EXPECT_EQ((std::vector<int>{9025, 9031}), host_.Types());
}

TEST_F(ExporterServeTest, PauseStopAndDeleteSendTheirRequests) {
  ASSERT_EQ(0, Create(4, "e1"));
  ASSERT_EQ(0, exporter_.pauseResume("e1", true));
  auto pause = Parse<room_pdu::OutgoingPauseResumeExporterReq>(host_.sent[1]);
  EXPECT_TRUE(pause.pause_resume());
  EXPECT_EQ("e1", pause.exporter_id());
  // Refused before anything is sent, so it uses no request number either.
  EXPECT_EQ(1011, exporter_.pauseResume("nobody", false));
  // For an id that is already held, findItem answers 1004 rather than 0.
  EXPECT_EQ(1004, exporter_.findItem("e1"));
  ASSERT_EQ(0, exporter_.deleteItem("e1"));
  // An id nobody holds still goes to the server.
  ASSERT_EQ(0, exporter_.deleteItem("e1"));
  EXPECT_EQ((std::vector<int>{9025, 9033, 9031, 9031}), host_.Types());
  auto destroy = Parse<room_pdu::OutgoingDestroyExporterReq>(host_.sent[3]);
  EXPECT_EQ("e1", destroy.exporter_id());
  // Creation took number 1, the pause request 2 and the two deletions 3 and 4; the refused
  // pauseResume took none.
  EXPECT_EQ(4, destroy.id());
}

TEST_F(ExporterServeTest, StopAllDestroysEveryExporterInOrder) {
  ASSERT_EQ(0, Create(4, "a"));
  ASSERT_EQ(0, Create(6, "b"));
  EXPECT_EQ(0, exporter_.stopAll());
  ASSERT_EQ((std::vector<int>{9025, 9025, 9031, 9031}), host_.Types());
  EXPECT_EQ("a", Parse<room_pdu::OutgoingDestroyExporterReq>(host_.sent[2])
                     .exporter_id());
  EXPECT_EQ("b", Parse<room_pdu::OutgoingDestroyExporterReq>(host_.sent[3])
                     .exporter_id());
  EXPECT_EQ(0u, exporter_.itemCount());
}

// A JSON object replaces the given address even when it holds no usable one: with "play_url" being
// a number, "dest" becomes empty. Text that is no object leaves "dest" alone. In both cases the
// raw text is passed on as playUrls.
TEST_F(ExporterServeTest, ACreationReplyCompletesTheDescription) {
  struct Case {
    int type;
    std::string playUrls;
    std::string destUrl;
  } cases[] = {
      {6, kUrls, "rtmp://s/app/live"},
      {4, kUrls, "http://s/p.flv"},
      {5, "{\"play_url\":7}", ""},
      // Not a JSON object: the address stays as given.
      {4, "http://s/p.flv", "dest"},
      {6, "[1]", "dest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playUrls);
    created_.clear();
    infos_.clear();
    ASSERT_EQ(0, Create(c.type, "e1", "dest"));
    ASSERT_EQ(0, exporter_.updateInfo("e1", "app"));
    exporter_.DispatchData(9026, 0, 0, 0, CreateReply("e1", 0, c.playUrls));
    ASSERT_EQ((std::vector<int>{0}), created_);
    EXPECT_EQ(c.destUrl, infos_[0].destUrl);
    EXPECT_EQ(c.playUrls, infos_[0].playUrls);
    // The application's data stays its own.
    EXPECT_EQ("app", infos_[0].appData);
    // The registered item is completed too, not just the copy given to the callback.
    EXPECT_EQ(c.destUrl, Item("e1")->info().destUrl);
    exporter_.stopItem("e1");
  }
}

TEST(ExporterServeLogTest, UrlsInLoggedTextsLoseStreamAndQuery) {
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      {kUrls,
       "{\"publish_url\":\"rtmp://s/app/***\",\"play_url\":\"http://s/p.flv\"}"},
      {"rtmp://h:1935/live/stream?token=1 and http://h/a/b/c",
       "rtmp://h:1935/live/*** and http://h/a/***"},
      {"http://h/app?key=secret", "http://h/app?***"},
      {"no address here", "no address here"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.masked, MaskUrlsInText(c.text)) << c.text;
}

TEST_F(ExporterServeTest, TheCreationReplyLogsNoStreamNames) {
  ASSERT_EQ(0, Create(6, "e1"));
  // Opened after the creation, so that it holds only what the reply's handling logs.
  rtcbase::testing::SdkLogCapture capture;
  exporter_.DispatchData(
      9026, 0, 0, 0,
      CreateReply("e1", 0, "{\"publish_url\":\"rtmp://s/live/secret1\"}"));
  EXPECT_TRUE(capture.Contains("rtmp://s/live/***"));
  EXPECT_FALSE(capture.Contains("secret1"));
  ASSERT_EQ(1u, infos_.size());
  // Masking applies to the log alone; the application needs the full address to use the stream.
  EXPECT_EQ("rtmp://s/live/secret1", infos_[0].destUrl);
}

// The callback still hears the server's code together with the exporter's id, although the item is
// gone afterwards and later calls on it answer 1011.
TEST_F(ExporterServeTest, AFailedCreationReplyRemovesTheExporter) {
  ASSERT_EQ(0, Create(4, "e1"));
  exporter_.DispatchData(9026, 0, 0, 0, CreateReply("e1", 4001, kUrls));
  ASSERT_EQ((std::vector<int>{4001}), created_);
  EXPECT_EQ("e1", infos_[0].exporterId);
  EXPECT_EQ(nullptr, exporter_.findById("e1"));
  EXPECT_EQ(1011, exporter_.pauseResume("e1", true));
}

TEST_F(ExporterServeTest, RepliesForUnknownOrForeignSendersTouchNothing) {
  ASSERT_EQ(0, Create(4, "e1"));
  // A creation reply for an id that is not registered is dropped without calling the callback of
  // another item.
  exporter_.DispatchData(9026, 0, 0, 0, CreateReply("e2", 0, kUrls));
  // Only the server answers for exporters.
  exporter_.DispatchData(9026, 0, 22, 0, CreateReply("e1", 4001, kUrls));
  EXPECT_TRUE(created_.empty());
  EXPECT_NE(nullptr, exporter_.findById("e1"));
  room_pdu::OutgoingDestroyExporterRep rep;
  rep.set_id(1);
  rep.set_result(0);
  rep.set_exporter_id("e1");
  exporter_.DispatchData(9032, 0, 22, 0, room_pdu::SerializeBody(rep));
  // Requests are not replies.
  exporter_.DispatchData(9029, 0, 0, 0, room_pdu::SerializeBody(rep));
  EXPECT_TRUE(host_.results.empty());
}

// The ids "x", "y" and "z" were never created: these replies are handed on without a lookup in the
// registry. A message left unset arrives as empty text, hence the trailing space in "y 0 ". For
// the notice, error_no takes the place of the result.
TEST_F(ExporterServeTest, OtherRepliesAndTheNoticeReachTheListener) {
  room_pdu::OutgoingSelectStreamRep select;
  select.set_id(1), select.set_result(0), select.set_msg("ok");
  select.set_exporter_id("x");
  room_pdu::OutgoingMixStreamsRep mix;
  mix.set_id(2), mix.set_result(5), mix.set_msg("no");
  mix.set_exporter_id("x");
  room_pdu::OutgoingDestroyExporterRep destroy;
  destroy.set_id(3), destroy.set_result(0), destroy.set_exporter_id("y");
  room_pdu::OutgoingPauseResumeExporterRep pause;
  pause.set_id(4), pause.set_result(7), pause.set_exporter_id("z");
  room_pdu::OutgoingExporterErrorNotify notice;
  notice.set_id(5), notice.set_error_no(99), notice.set_msg("gone");
  notice.set_exporter_id("e1");
  // Gives the notice an exporter that is really held, so the last check can show that it survives.
  ASSERT_EQ(0, Create(4, "e1"));
  exporter_.DispatchData(9028, 0, 0, 0, room_pdu::SerializeBody(select));
  exporter_.DispatchData(9030, 0, 0, 0, room_pdu::SerializeBody(mix));
  exporter_.DispatchData(9032, 0, 0, 0, room_pdu::SerializeBody(destroy));
  exporter_.DispatchData(9034, 0, 0, 0, room_pdu::SerializeBody(pause));
  exporter_.DispatchData(9035, 0, 0, 0, room_pdu::SerializeBody(notice));
  EXPECT_EQ((std::vector<std::string>{"x 0 ok", "x 5 no", "y 0 ", "z 7 ",
                                      "e1 99 gone"}),
            host_.results);
  // A notice stops nothing.
  EXPECT_NE(nullptr, exporter_.findById("e1"));
}

}  // namespace
}  // namespace rtcimp

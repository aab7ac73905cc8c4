// The room's registry of board layers and the application's access to
// their objects, over a joined room on a headless desktop.

#include "src/annotation/annotationinternalimp.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/annotation/testing/annotation_room.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"

namespace rtcimp {
namespace {

// Keeps what each notification showed during its call, with its thread.
class RecordingInternalListener
    : public vexo::nyx::IMAnnotationInternal::IListener {
 public:
  // Reads the object during the call, since the posted copy is freed once the notification is
  // over. A line from u2 ending at x 77 on b1 is kept as "add b1 2 77 u2".
  void onAnnotationAddNotifiy(vexo::nyx::BoardId board,
                              AnnotationObject* object) override {
    std::string seen = "add " + board;
    if (!object)
      seen += " null";
    // The cast below is valid only for two-point classes, so the two tools these tests send are
    // named explicitly.
    if (object && (object->ToolType() == vexo::nyx::att_line ||
                   object->ToolType() == vexo::nyx::att_hlight_point)) {
      auto* two = static_cast<Annotation2Point*>(object);
      seen += " " + std::to_string(object->ToolType()) + " " +
              std::to_string(two->end().x) + " " + object->GetUserId();
    }
    Add(seen);
  }
  void onAnnotationDelNotifiy(vexo::nyx::BoardId board,
                              const vexo::nyx::AnnotationId& id) override {
    Add("del " + board + " " + id);
  }
  void onAnnotationUpdateNotifiy(vexo::nyx::BoardId board,
                                 const vexo::nyx::AnnotationId& id,
                                 AnnotationObject*) override {
    Add("update " + board + " " + id);
  }
  void onAnnotationAddNotifiyStr(vexo::nyx::BoardId board,
                                 const std::string& json) override {
    // Keeps just whether there was any JSON, so the expected calls don't depend on its exact form.
    Add("addStr " + board + (json.empty() ? " empty" : ""));
  }
  void onAnnotationUpdateNotifiyStr(vexo::nyx::BoardId board,
                                    const vexo::nyx::AnnotationId& id,
                                    const std::string&) override {
    Add("updateStr " + board + " " + id);
  }
  void onAnnotaionClearNotfiy(vexo::nyx::BoardId board,
                              std::string user) override {
    Add("clear " + board + " " + user);
  }
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::vector<rtcbase::RtThread*> threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  // Text and thread are stored under one lock, so entry i of both vectors belongs to the same
  // notification.
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
    threads_.push_back(rtcbase::RtThread::current());
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<rtcbase::RtThread*> threads_;
};

class AnnotationInternalTest : public testing::AnnotationRoom {
 protected:
  AnnotationInternalImp* internal() { return room_->getAnnotationInternalImp(); }
  // Board |id| of the local user, configured as the whiteboard module
  // does, and started.
  std::shared_ptr<AnnotationImp> Board(const std::string& id) {
    // Registering gives the layer its listener; the calls below give it what the room would.
    // Broadcasting needs both the owner and the whiteboard setting, because
    // onAddAnnotationObjectEx returns early without either.
    std::shared_ptr<AnnotationImp> board =
        internal()->addAnnotationModule(id, false, true);
    board->setOwnerUserId("u1");
    board->bindRoom(room_.get(), room_->worker(), nullptr);
    board->setZoomMode(true);
    board->setBoardId(id);
    board->setIsWhiteboard(true);
    board->setApplicationWindow(vexo::nyx::WindowId(target_), true);
    // The same 800 by 600 as the rectangles in ALine, so scaling leaves coordinates unchanged: an
    // end at x 50 is expected as 50 on the wire.
    board->setAnnotationSize(800, 600);
    board->start();
    Drain();
    return board;
  }
  // |x| gives both the end point and the id, so ALine(60) is line-60. The y values 1 and 40
  // differ, so the line can't collapse to a point, which would not be sent.
  static std::unique_ptr<AnnotationLine> ALine(int x) {
    std::unique_ptr<AnnotationLine> line(new AnnotationLine());
    line->SetPoints({1, 1}, {x, 40});
    line->SetDisplayRect(tagRect(0, 0, 800, 600));
    line->SetAnnotationRect(tagRect(0, 0, 800, 600));
    line->SetAnnotationId("line-" + std::to_string(x));
    line->SetUserId("u1");
    return line;
  }
  // A board change from node 22 through the room; handled on return.
  void FromU2(const room_pdu::UpdateAnnotationMsg& m) {
    Send(room_pdu::UPDATE_ANNOTATION_MSG, room_pdu::SerializeBody(m), 22);
    SyncWorker();
  }
  // Defaults to a genuine change by u2: the node and user match the sender, without which the
  // layer drops the message. Deletes (9) and clears (17) get no shape.
  static room_pdu::UpdateAnnotationMsg U2(uint32_t oper,
                                          uint32_t type,
                                          const std::string& id) {
    room_pdu::UpdateAnnotationMsg m;
    m.set_opertype(oper);
    m.set_objectid("b1");
    m.set_annotationtype(type);
    m.set_annotationid(id);
    m.set_opernodeid(22);
    m.set_operuserid("u2");
    if (type == 7 || type == 2) {
      // The shape repeats the wire type because the receiver drops a shape whose own tool differs
      // from the message's.
      m.mutable_ann2pt()->mutable_objectbase()->set_type(
          static_cast<room_pdu::AnnotationType>(type));
      m.mutable_ann2pt()->mutable_objectbase()->set_annotationid(id);
      // Different x values keep start and end apart, so the line isn't dropped as a mere point.
      m.mutable_ann2pt()->mutable_start()->set_x(3);
      m.mutable_ann2pt()->mutable_end()->set_x(77);
    }
    return m;
  }
  RecordingInternalListener app_;
};

TEST_F(AnnotationInternalTest, TheRegistryKeepsOneLayerPerBoard) {
  JoinAll();
  EXPECT_EQ(nullptr,
            vexo::nyx::IMAnnotationInternal::getAnnotationInternal(nullptr));
  vexo::nyx::IMAnnotationInternal* face =
      vexo::nyx::IMAnnotationInternal::getAnnotationInternal(room_.get());
  EXPECT_EQ(face, vexo::nyx::IMAnnotationInternal::getAnnotationInternal(
                      room_.get()));
  auto first = internal()->addAnnotationModule("b1", false, true);
  // The flags differ from the first call on purpose: they must not produce a second layer.
  EXPECT_EQ(first, internal()->addAnnotationModule("b1", true, false));
  EXPECT_EQ(first.get(), internal()->getAnnotaion("b1"));
  EXPECT_EQ(nullptr, internal()->getAnnotaion("b2"));

  std::vector<std::string> list;
  // Unknown boards split two ways: these four answer 1000, while adding and removing an object
  // answer 0 and send nothing.
  EXPECT_EQ(1000, face->undo("b2"));
  EXPECT_EQ(1000, face->redo("b2"));
  EXPECT_EQ(1000, face->clear("b2"));
  EXPECT_EQ(1000, face->getAnnotationList("b2", list));
  EXPECT_EQ(0, face->addAnnotationObj("b2", ALine(50).get()));
  EXPECT_EQ(0, face->removeAnnotationObj("b2", "x"));
  EXPECT_TRUE(Updates().empty());

  // A layer taken out of the registry lives on for whoever holds it.
  internal()->delAnnotationMoudle("b1");
  EXPECT_EQ(nullptr, internal()->getAnnotaion("b1"));
  EXPECT_EQ("", first->getBoardId());
  // The face looks the board up anew, so it no longer finds the layer that |first| still keeps
  // alive.
  EXPECT_EQ(1000, face->undo("b1"));
}

TEST_F(AnnotationInternalTest, AddBroadcastsAndRemoveDeletesLocallyToo) {
  JoinAll();
  auto board = Board("b1");
  vexo::nyx::IMAnnotationInternal* face = internal();
  auto line = ALine(50);
  EXPECT_EQ(0, face->addAnnotationObj("b1", line.get()));
  EXPECT_TRUE(Mine(board.get()).empty());  // the caller's, not kept
  std::unique_ptr<AnnotationObject> point(
      AnnotationObject::Create(vexo::nyx::att_hlight_point));
  // A highlight is accepted with 0 but doesn't travel this way, so the line remains the single
  // update below.
  EXPECT_EQ(0, face->addAnnotationObj("b1", point.get()));
  auto updates = Updates();
  ASSERT_EQ(1u, updates.size());
  EXPECT_EQ(1u, updates[0].opertype());
  // Wire type 2 is the line: its tool bit 2 equals 1 << 1, and the wire number is the shift plus
  // one.
  EXPECT_EQ(2u, updates[0].annotationtype());
  EXPECT_EQ("b1", updates[0].objectid());
  EXPECT_EQ("line-50", updates[0].annotationid());
  EXPECT_EQ("u1", updates[0].operuserid());
  // The acting node is the module's own, which the peers check.
  EXPECT_EQ(11, updates[0].opernodeid());
  EXPECT_EQ(50, updates[0].ann2pt().end().x());

  // Through the JSON form the object is also the local user's.
  std::string json;
  ASSERT_TRUE(ALine(60)->CopyDataToJson(json));
  EXPECT_EQ(1000, face->addAnnotationStr("b1", "{not json"));
  // Unlike addAnnotationObj, the JSON road both broadcasts the object and adds it to the local
  // user's own.
  EXPECT_EQ(0, face->addAnnotationStr("b1", json));
  ASSERT_EQ(1u, Mine(board.get()).size());
  const std::string kept = Mine(board.get())[0];
  std::vector<std::string> list;
  EXPECT_EQ(0, face->getAnnotationList("b1", list));
  EXPECT_EQ(1u, list.size());
  // The line sent as an object and the one sent as JSON. The failed text sent nothing.
  EXPECT_EQ(2u, Updates().size());

  // Removal takes the object off the local board and sends the third update, a delete that carries
  // the same id.
  EXPECT_EQ(0, face->removeAnnotationObj("b1", kept));
  EXPECT_TRUE(Mine(board.get()).empty());
  updates = Updates();
  ASSERT_EQ(3u, updates.size());
  EXPECT_EQ(2u, updates[2].opertype());
  EXPECT_EQ(9u, updates[2].annotationtype());
  EXPECT_EQ("b1", updates[2].objectid());
  EXPECT_EQ(kept, updates[2].annotationid());
  EXPECT_EQ(11, updates[2].opernodeid());

  // A failed send is the caller's result.
  main()->RemoveListener(room_.get());
  // With the channel reconnecting the send fails, and addAnnotationObj passes the code on
  // unchanged rather than hiding it behind 0.
  main()->DeliverState(rtcbase::SignalChannel::SS_RECONNECTING);
  EXPECT_EQ(1016, face->addAnnotationObj("b1", line.get()));
}

// An update is never applied to a board: the answer says so (1004, not
// implemented) rather than report a change that did not happen as made.
TEST_F(AnnotationInternalTest, UpdatesChangeNothingAndSaySo) {
  JoinAll();
  auto board = Board("b1");
  std::string json;
  ASSERT_TRUE(ALine(60)->CopyDataToJson(json));
  ASSERT_EQ(0, internal()->addAnnotationStr("b1", json));
  ASSERT_EQ(1u, Mine(board.get()).size());
  const std::string id = Mine(board.get())[0];
  std::vector<std::string> before;
  ASSERT_EQ(0, internal()->getAnnotationList("b1", before));
  // The baseline already includes the broadcast of the added line; the refused updates must not
  // raise it.
  const size_t sent = Updates().size();

  std::string moved;
  ASSERT_TRUE(ALine(90)->CopyDataToJson(moved));
  // Shows the order of the checks: a missing id or unreadable text is 1000. A readable text is
  // 1004 whether or not the object exists, because no board is searched.
  struct Case {
    const char* name;
    std::string objectId;
    std::string json;
    int result;
  } const cases[] = {
      {"no object id", "", moved, 1000},
      {"text that is no object", id, "[]", 1000},
      {"a well-formed change of a drawn object", id, moved, 1004},
      {"a well-formed change of an unknown object", "x", moved, 1004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, internal()->updateAnnotationStr("b1", c.objectId,
                                                        c.json));
  }
  EXPECT_EQ(1004, internal()->updateAnnotationObj("b1", ALine(90).get()));
  // Null is answered like a real object, since the object isn't read.
  EXPECT_EQ(1004, internal()->updateAnnotationObj("b1", nullptr));
  std::vector<std::string> after;
  ASSERT_EQ(0, internal()->getAnnotationList("b1", after));
  EXPECT_EQ(before, after);
  EXPECT_EQ((std::vector<std::string>{id}), Mine(board.get()));
  EXPECT_EQ(sent, Updates().size());  // nothing went to the peers
}

// The application's texts nested past the JSON reader's limit: refused,
// and the next well-formed text is drawn.
TEST_F(AnnotationInternalTest, TextsNestedTooDeepAreRefused) {
  JoinAll();
  auto board = Board("b1");
  // Every bracket is closed, so depth is the sole reason to refuse this text, whereas the first
  // text below is also unfinished.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  const std::string texts[] = {
      std::string(100000, '['),
      deep,
      "{\"annotationbase\":{\"tool_type_\":2},\"points\":[{},{}," + deep + "]}",
  };
  for (const std::string& text : texts) {
    // Shortened so that a failure doesn't print a hundred thousand brackets.
    SCOPED_TRACE(text.substr(0, 48));
    EXPECT_EQ(1000, internal()->addAnnotationStr("b1", text));
    EXPECT_EQ(1000, internal()->updateAnnotationStr("b1", "line-1", text));
  }
  // A refused text must leave no half-read object behind, neither on the board nor with the peers.
  EXPECT_TRUE(Mine(board.get()).empty());
  EXPECT_TRUE(Updates().empty());
  std::string json;
  ASSERT_TRUE(ALine(60)->CopyDataToJson(json));
  EXPECT_EQ(0, internal()->addAnnotationStr("b1", json));
  EXPECT_EQ(1u, Mine(board.get()).size());
  EXPECT_EQ(1u, Updates().size());
}

TEST_F(AnnotationInternalTest, OthersChangesReachTheAppOnTheSignalThread) {
  JoinAll();
  auto board = Board("b1");
  // Lost while nobody listens, and not replayed.
  FromU2(U2(1, 2, "lost"));
  internal()->setListener(&app_);
  // The condition is never true, so the pump runs its full time and a call posted by mistake would
  // have the chance to show up.
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, 30);
  EXPECT_TRUE(app_.calls().empty());
  EXPECT_EQ(1u, Others(board.get()).size());  // the board took it all the same

  // An add reaches the application twice, as object and as JSON; a delete and a clear once each.
  // The four messages thus give 2 + 2 + 1 + 1 = 6 calls.
  FromU2(U2(1, 2, "l1"));
  FromU2(U2(1, 7, "h1"));  // shown, then dropped by the controller
  FromU2(U2(2, 9, "l1"));
  FromU2(U2(2, 17, ""));
  // The board goes before the notifications run: what they carry is theirs.
  internal()->delAnnotationMoudle("b1");
  // Drops the test's own reference, so the pending calls can't lean on the board and must carry
  // copies.
  board.reset();
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil(
      [&] { return app_.calls().size() >= 6; }));
  // The order of the messages is kept. The highlight shows as 64 because wire type 7 becomes the
  // tool bit 1 << 6.
  EXPECT_EQ((std::vector<std::string>{"add b1 2 77 u2", "addStr b1",
                                      "add b1 64 77 u2", "addStr b1",
                                      "del b1 l1", "clear b1 u2"}),
            app_.calls());
  for (rtcbase::RtThread* t : app_.threads())
    EXPECT_EQ(rtcbase::RtThread::current(), t);
}

TEST_F(AnnotationInternalTest, RoomMessagesArriveWhileTheAppDrawsAndUndoes) {
  JoinAll();
  auto board = Board("b1");
  internal()->setListener(&app_);
  constexpr int kReceived = 40;
  // Delivers from a second thread while the test's thread draws, redraws and undoes on the same
  // layer, so both touch its objects at once.
  std::thread network([&] {
    for (int i = 0; i < kReceived; ++i) {
      main()->Deliver(room_pdu::SerializeEnvelope(
          room_pdu::UPDATE_ANNOTATION_MSG, 0, 22, 0,
          room_pdu::SerializeBody(U2(1, 2, "r" + std::to_string(i)))));
    }
  });
  for (int i = 0; i < 15; ++i) {
    Line(board.get(), {10, 10 + i}, {300, 10 + i});
    board->redrawAll();
    // True for i = 0, 3, 6, 9 and 12. Five of the fifteen lines are undone, which leaves the ten
    // expected below.
    if (i % 3 == 0) {
      EXPECT_EQ(0, board->undo());
    }
  }
  // Joined before the worker is synced, so the forty messages have been delivered by then.
  network.join();
  SyncWorker();
  SyncWorker();
  // u2's lines have distinct ids and the undos concern the local user's lines, so all forty must
  // remain.
  EXPECT_EQ(static_cast<size_t>(kReceived), Others(board.get()).size());
  EXPECT_EQ(10u, Mine(board.get()).size());
  // Forty adds with two calls each, object and JSON, make eighty.
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil(
      [&] { return app_.calls().size() >= 2 * kReceived; }));
}

}  // namespace
}  // namespace rtcimp

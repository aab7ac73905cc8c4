// The room's whiteboards over a joined room on a headless 1920 x 1080
// desktop: what the local user's boards announce, what others' announcements
// do, and how a board's annotation layer is set up.

#include "src/whiteboard/whiteboardmoduleimp.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/annotation/annotationinternalimp.h"
#include "src/annotation/testing/annotation_room.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

// Turns events into text lines so that a test can compare their order and arguments in a single
// check. The lock covers calls_ because events may arrive on another thread than the one that
// reads them.
class RecordingBoardListener : public vexo::nyx::IMWhiteboardModule::IListener {
 public:
  void onCreateBoardNotify(vexo::nyx::Whiteboard b) override {
    // A board from Announce gives "create b2 u2 bg= toolbar=1": that message sets no toolbar
    // field, so the 1 comes from the receiving side.
    Add("create " + b.id + " " + b.ownerId + " bg=" + b.backgroundFile +
        " toolbar=" + std::to_string(b.showToolbar));
  }
  void onRemoveBoardNotify(vexo::nyx::BoardId id) override {
    Add("remove " + id);
  }
  void onUpdateBoardNotify(vexo::nyx::Whiteboard b) override {
    Add("update " + b.id + " " + b.title);
  }
  void onShareBoardNotify(vexo::nyx::Whiteboard b) override {
    Add("share " + b.id);
  }
  void onCloseBoardNotify(vexo::nyx::BoardId id) override {
    Add("close " + id);
  }
  void onSaveResultNotify(vexo::nyx::Result result, std::string text) override {
    Add("save " + std::to_string(result) + " " + text);
  }
  // Returns a copy taken under the lock, so the caller can compare it while further events are
  // still being added.
  Lines calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }
  std::mutex mutex_;
  Lines calls_;
};

// In the joined room the local user is u1 on node 11. The tests let u2 speak from node 22 and u3
// from node 33. Sent() gives what the local side sent, and Send() brings in a message from another
// node.
class WhiteboardTest : public testing::AnnotationRoom {
 protected:
  WhiteboardModuleImp* wb() { return room_->getWhiteboardModuleImp(); }
  // The four colour parts differ from one another, so a swap of channels on the way into a message
  // shows up: r is 1 and a is 4.
  static vexo::nyx::Whiteboard Board(const std::string& id,
                                     const std::string& owner,
                                     int width = 800,
                                     int height = 600) {
    vexo::nyx::Whiteboard b;
    b.id = id;
    b.ownerId = owner;
    b.title = "T " + id;
    b.width = width;
    b.height = height;
    b.bgColor = tagColor(1, 2, 3, 4);
    return b;
  }
  std::vector<room_pdu::UpdateBoardMsg> BoardMessages() {
    std::vector<room_pdu::UpdateBoardMsg> out;
    for (const room_pdu::Packet& p : Sent(room_pdu::UPDATE_BOARD_MSG)) {
      room_pdu::UpdateBoardMsg m;
      // The partial parse accepts a body that lacks required fields, so the checks below see
      // whatever was sent.
      m.ParsePartialFromString(p.body());
      out.push_back(m);
    }
    return out;
  }
  // The order of the values is the order of sending: 1 creates, 2 removes, 3 updates, 4 shares and
  // 5 closes a board.
  std::vector<uint32_t> OperTypes() {
    std::vector<uint32_t> types;
    for (const auto& m : BoardMessages())
      types.push_back(m.opertype());
    return types;
  }
  // An announcement from |src| (whose user is |user|).
  void Announce(uint32_t oper,
                const vexo::nyx::Whiteboard& b,
                int src,
                const std::string& user,
                const std::string& extend = "") {
    room_pdu::UpdateBoardMsg m;
    m.set_opertype(oper);
    // The sending node and user come from the arguments, while the owner's user below comes from
    // the board. A test can thus let one user speak about another's board.
    m.set_opernodeid(src);
    m.set_operuserid(user);
    m.set_boardid(b.id);
    // Create, update and share carry the whole board. Remove and close name it by its id alone, as
    // the module's own messages do.
    if (oper == 1 || oper == 3 || oper == 4) {
      room_pdu::BoardObject* o = m.mutable_board();
      o->set_objectid(b.id);
      o->set_ownernodeid(src);
      o->set_owneruserid(b.ownerId);
      o->set_width(b.width);
      o->set_height(b.height);
      o->set_title(b.title);
      o->set_extenddata(extend);
    }
    Send(room_pdu::UPDATE_BOARD_MSG, room_pdu::SerializeBody(m), src);
    // Received messages are handled on the work thread. Waiting for it here lets a test check the
    // boards as soon as Announce returns.
    SyncWorker();
  }
  std::vector<vexo::nyx::Whiteboard> Boards(bool shared = false) {
    std::vector<vexo::nyx::Whiteboard> boards;
    if (shared)
      wb()->getSharedWhiteBoards(boards);
    else
      wb()->getWhiteBoards(boards);
    return boards;
  }
  // Waits for at least |count| events and then for quiet, so that an event too many is in the
  // result as well and fails the comparison. The comma drops what EventsAfterQuiet returns; the
  // lines come from app_.
  Lines Events(size_t count) {
    rtcbase::testing::PumpMainThreadUntil(
        [&] { return app_.calls().size() >= count; });
    return EventsAfterQuiet(), app_.calls();
  }
  RecordingBoardListener app_;
};

TEST_F(WhiteboardTest, TheLocalUsersBoardAnnouncesEachStepAsItsSender) {
  JoinAll();
  // An empty id and a height of 0 are both refused with 1008, and neither leaves a record behind.
  vexo::nyx::Whiteboard empty = Board("", "u1");
  EXPECT_EQ(1008, wb()->createBoard(empty));
  vexo::nyx::Whiteboard flat = Board("b0", "u1", 800, 0);
  EXPECT_EQ(1008, wb()->createBoard(flat));
  EXPECT_TRUE(Boards().empty());

  vexo::nyx::Whiteboard b1 = Board("b1", "u1");
  ASSERT_EQ(0, wb()->createBoard(b1));
  // 800 x 600 fits the 1920 x 1080 screen, so the display size equals the board's own size.
  EXPECT_EQ(600, b1.displayHeight);  // the caller's board takes the size too
  EXPECT_EQ(0, wb()->shareBoard("b1"));
  vexo::nyx::Whiteboard changed = Board("b1", "u1");
  changed.backgroundFile = "http://127.0.0.1/pic.png";
  EXPECT_EQ(0, wb()->updateBoard("b1", changed));
  EXPECT_EQ(0, wb()->closeBoard("b1"));
  EXPECT_EQ(0, wb()->removeBoard("b1"));
  // One message for each accepted call, in call order: create, share, update, close, remove. The
  // two refused boards sent nothing.
  EXPECT_EQ((std::vector<uint32_t>{1, 4, 3, 5, 2}), OperTypes());
  const auto messages = BoardMessages();
  for (const auto& m : messages) {
    EXPECT_EQ("b1", m.boardid());
    EXPECT_EQ(11, m.opernodeid());
    EXPECT_EQ("u1", m.operuserid());
    // The board part must be there for 1, 3 and 4 and absent for 2 and 5, so the check works in
    // both directions.
    const bool filled = m.opertype() == 1 || m.opertype() == 3 ||
                        m.opertype() == 4;
    EXPECT_EQ(filled, m.has_board()) << m.opertype();
    if (!filled)
      continue;
    EXPECT_EQ("b1", m.board().objectid());
    EXPECT_EQ("u1", m.board().owneruserid());
    EXPECT_EQ(11, m.board().ownernodeid());
    EXPECT_EQ(800, m.board().width());
    EXPECT_EQ(4, m.board().bgcolor().a());
    EXPECT_EQ(1, m.board().bgcolor().r());
  }
  // Index 2 is the update, the third message sent. A background's address travels in the
  // extendData field.
  EXPECT_EQ("http://127.0.0.1/pic.png", messages[2].board().extenddata());
  EXPECT_TRUE(Boards().empty());

  // Someone else's board is kept but not announced.
  vexo::nyx::Whiteboard theirs = Board("b2", "u2");
  // The call succeeds and stores b2, but the count stays at the five messages of b1 because u2 is
  // not the local user.
  EXPECT_EQ(0, wb()->createBoard(theirs));
  EXPECT_EQ(5u, BoardMessages().size());
  EXPECT_EQ(1u, Boards().size());
  // An unknown id gives 1000, whereas an empty one is refused as an argument with 1008.
  EXPECT_EQ(1000, wb()->shareBoard("nope"));
  EXPECT_EQ(1008, wb()->shareBoard(""));
}

// An announcement of the user's own board sets a one-time mark that swallows the next send of the
// same kind. Create and share have separate marks, so each is tried on its own.
TEST_F(WhiteboardTest, AnAnnouncementOfTheLocalUsersBoardSkipsTheNextSend) {
  JoinAll();
  // From the user's other sign-in (the server stamps the local node).
  Announce(1, Board("b1", "u1"), 11, "u1");
  vexo::nyx::Whiteboard b1 = Board("b1", "u1");
  // This call uses up the mark: it succeeds and sends nothing. The same call two lines on finds no
  // mark and sends type 1, although b1 is already recorded.
  EXPECT_EQ(0, wb()->createBoard(b1));
  EXPECT_TRUE(OperTypes().empty());
  EXPECT_EQ(0, wb()->createBoard(b1));
  EXPECT_EQ((std::vector<uint32_t>{1}), OperTypes());
  Announce(4, Board("b1", "u1"), 11, "u1");
  // The share mark works alike: the list stays {1} after this call and becomes {1, 4} after the
  // next.
  EXPECT_EQ(0, wb()->shareBoard("b1"));
  EXPECT_EQ((std::vector<uint32_t>{1}), OperTypes());
  EXPECT_EQ(0, wb()->shareBoard("b1"));
  EXPECT_EQ((std::vector<uint32_t>{1, 4}), OperTypes());
}

TEST_F(WhiteboardTest, LargeBoardsAreShownInProportionWithinTheScreen) {
  // Results are cut to whole numbers: 1000 x 3000 becomes 800 high and 1000 * 800 / 3000 = 266
  // wide, and 1921 x 1080 becomes 1080 * 1200 / 1921 = 674 high. A board exactly as large as the
  // screen counts as fitting and keeps its 0 x 0 display size. On the 1024 x 700 screen the height
  // of 700 is the tighter limit, so the square ends at 700 x 700.
  const struct {
    int width, height, screenWidth, screenHeight;
    int displayWidth, displayHeight;
  } cases[] = {
      {3000, 1000, 1920, 1080, 1200, 400}, {1000, 3000, 1920, 1080, 266, 800},
      {640, 480, 1920, 1080, 0, 0},        {1920, 1080, 1920, 1080, 0, 0},
      {1921, 1080, 1920, 1080, 1200, 674}, {2000, 2000, 1024, 700, 700, 700},
  };
  for (const auto& c : cases) {
    vexo::nyx::Whiteboard b = Board("b", "u2", c.width, c.height);
    WhiteboardModuleImp::FitToScreen(b, c.screenWidth, c.screenHeight);
    EXPECT_EQ(c.displayWidth, b.displayWidth) << c.width << "x" << c.height;
    EXPECT_EQ(c.displayHeight, b.displayHeight) << c.width << "x" << c.height;
  }
  // Through an announcement, on this desktop's primary screen.
  JoinAll();
  Announce(1, Board("wide", "u2", 3000, 1000), 22, "u2");
  Announce(1, Board("small", "u2", 640, 480), 22, "u2");
  const auto boards = Boards();
  ASSERT_EQ(2u, boards.size());
  // Boards come back sorted by id, not by arrival: "small" precedes "wide" though it was announced
  // second.
  EXPECT_EQ("small", boards[0].id);
  // FitToScreen alone leaves a fitting board's display size at 0. On the way through an
  // announcement it is filled with the board's own size.
  EXPECT_EQ(640, boards[0].displayWidth);
  EXPECT_EQ(480, boards[0].displayHeight);
  EXPECT_EQ(1200, boards[1].displayWidth);
  EXPECT_EQ(400, boards[1].displayHeight);
}

// A layer that keeps the order of the calls that set it up.
class RecordingLayer : public AnnotationImp {
 public:
  // The typed null picks the constructor that takes an AnnotationCapture pointer; the layer runs
  // without a capture.
  explicit RecordingLayer(Lines* calls)
      : AnnotationImp(static_cast<AnnotationCapture*>(nullptr)),
        calls_(calls) {}
  void setOwnerUserId(std::string id) override { Add("setOwnerUserId " + id); }
  void bindRoom(RoomModuleHost* room,
                rtcbase::RtThread* work,
                rtcbase::RtThread* signal) override {
    Add("bindRoom");
    // The one override that also runs the real code, so the layer is bound to the room's threads.
    // The others just record the call.
    AnnotationImp::bindRoom(room, work, signal);
  }
  void setWhiteboardModule(WhiteboardModuleImp*) override {
    Add("setWhiteboardModule");
  }
  int setZoomMode(bool zoom) override {
    Add(std::string("setZoomMode ") + (zoom ? "on" : "off"));
    return 0;
  }
  void setBoardId(std::string id) override { Add("setBoardId " + id); }
  void setIsWhiteboard(bool on) override {
    Add(std::string("setIsWhiteboard ") + (on ? "on" : "off"));
  }
  void setWhiteBoardBkground(tagColor c) override {
    Add("setWhiteBoardBkground " + std::to_string(c.value));
  }
  void setWhiteBoardBkgroundfilename(std::string file, bool stretch) override {
    Add("setWhiteBoardBkgroundfilename '" + file + "' " +
        (stretch ? "on" : "off"));
  }
  void setDisplayRect(const tagRect& r) override {
    // Right and bottom stand for width and height here, which holds for a rectangle that starts at
    // 0, 0.
    Add("setDisplayRect " + std::to_string(r.right) + "x" +
        std::to_string(r.bottom));
  }
  void setAnnotationSize(int w, int h) override {
    Add("setAnnotationSize " + std::to_string(w) + "x" + std::to_string(h));
  }

 private:
  void Add(const std::string& line) { calls_->push_back(line); }
  // Borrowed from the test. It needs no lock because Announce waits for the work thread before the
  // test reads the lines.
  Lines* calls_;
};

TEST_F(WhiteboardTest, ABoardsLayerIsSetUpInTenCallsInOrder) {
  JoinAll();
  Lines calls;
  bool toolbar = false;
  bool ownerTools = false;
  // The factory must be in place before the board arrives, since the layer is made while the
  // announcement is handled. It also keeps the two flags it was called with.
  room_->getAnnotationInternalImp()->setLayerFactory([&](bool t, bool o) {
    toolbar = t;
    ownerTools = o;
    return std::make_shared<RecordingLayer>(&calls);
  });
  Announce(1, Board("b3", "u2", 3000, 1000), 22, "u2");
  // The order is part of the check. The user id is the local u1, not the board's owner u2. The
  // colour is all zero because Announce sends none. The display rectangle has the shrunken 1200 x
  // 400, while annotations keep the board's full 3000 x 1000.
  EXPECT_EQ((Lines{"setOwnerUserId u1", "bindRoom", "setWhiteboardModule",
                   "setZoomMode on", "setBoardId b3", "setIsWhiteboard on",
                   "setWhiteBoardBkground " +
                       std::to_string(tagColor(0, 0, 0, 0).value),
                   "setWhiteBoardBkgroundfilename '' off",
                   "setDisplayRect 1200x400", "setAnnotationSize 3000x1000"}),
            calls);
  // The first flag follows the board's showToolbar, the second tells whether the local user owns
  // the board. For u2's board that is true and false; for the board made below it is the reverse.
  EXPECT_TRUE(toolbar);
  EXPECT_FALSE(ownerTools);
  // The factory's layers share one list, so it is emptied for the second board to be counted
  // alone.
  calls.clear();
  vexo::nyx::Whiteboard mine = Board("b4", "u1");
  mine.showToolbar = 0;
  wb()->createBoard(mine);
  EXPECT_EQ(10u, calls.size());
  EXPECT_FALSE(toolbar);
  EXPECT_TRUE(ownerTools);
}

TEST_F(WhiteboardTest, OnlyABoardsOwnerChangesIt) {
  JoinAll();
  wb()->setListener(&app_);
  const vexo::nyx::Whiteboard b2 = Board("b2", "u2");
  Announce(1, b2, 22, "u2");
  Announce(4, b2, 22, "u2");
  // u3, and u3 claiming to be u2, cannot close, remove or update it.
  Announce(5, b2, 33, "u3");
  // The claimed user matches the owner, but the message comes from node 33 instead of u2's node
  // 22, and that is enough to refuse it.
  Announce(5, b2, 33, "u2");
  Announce(2, b2, 33, "u3");
  // Title, owner and background all differ from the stored board, so an accepted update would be
  // visible in the record or as an event.
  vexo::nyx::Whiteboard retitled = b2;
  retitled.title = "mine now";
  retitled.ownerId = "u3";
  Announce(3, retitled, 33, "u3", "http://127.0.0.1:9/x.png");
  // Nor create it anew as its own.
  Announce(1, retitled, 33, "u3");
  // Nor announce a board for someone else, nor one too large.
  Announce(1, Board("b5", "u2"), 33, "u3");
  // A width of 9000 is over the limit and a height of 0, on the next line, is no size at all; both
  // are dropped.
  Announce(1, Board("b6", "u3", 9000, 100), 33, "u3");
  Announce(1, Board("b7", "u3", 100, 0), 33, "u3");
  // b2 is still shared, so neither of u3's closes took effect, and the empty background shows that
  // the update was dropped too.
  ASSERT_EQ(1u, Boards(true).size());
  EXPECT_EQ("b2", Boards(true)[0].id);
  EXPECT_EQ("", Boards()[0].backgroundFile);
  // The owner can.
  Announce(5, b2, 22, "u2");
  EXPECT_TRUE(Boards(true).empty());
  Announce(2, b2, 22, "u2");
  // With b2 gone the list is empty, which also proves that b5, b6 and b7 were never stored.
  EXPECT_TRUE(Boards().empty());
  // Four events for the four messages of u2; the refused ones told the listener nothing.
  EXPECT_EQ((Lines{"create b2 u2 bg= toolbar=1", "share b2", "close b2",
                   "remove b2"}),
            Events(4));
}

TEST_F(WhiteboardTest, TheUsersCloseOfABoardWindowTellsOnlyForOwnBoards) {
  JoinAll();
  wb()->setListener(&app_);
  vexo::nyx::Whiteboard mine = Board("b1", "u1");
  wb()->createBoard(mine);
  Announce(1, Board("b2", "u2"), 22, "u2");
  // Both calls return 0, but the list below has a close event for b1 alone. Closing the window of
  // someone else's board is not reported.
  EXPECT_EQ(0, wb()->closeBoardInner("b2"));
  EXPECT_EQ(0, wb()->closeBoardInner("b1"));
  wb()->onSaveResult(0, "/tmp/b1.bmp");
  // No "create b1" line: a board the local user makes through createBoard raises no create event
  // for that user's own listener.
  EXPECT_EQ((Lines{"create b2 u2 bg= toolbar=1", "close b1",
                   "save 0 /tmp/b1.bmp"}),
            Events(3));
}

TEST_F(WhiteboardTest, EveryJoinBindsTheModuleAgainAndAnnouncesOwnBoards) {
  ModuleCallLog::Enable(true);
  // The first use makes the module, so logging has to be on already for its first Init to be
  // counted.
  wb();
  JoinAll();
  // Leaving keeps the module. The second join then runs Init on the same object again, which gives
  // the count of 2 below.
  room_->leave(0);
  JoinAll();
  vexo::nyx::Whiteboard mine = Board("b1", "u1");
  wb()->createBoard(mine);
  wb()->shareBoard("b1");
  vexo::nyx::Whiteboard theirs = Board("b2", "u2");
  wb()->createBoard(theirs);
  // The create and share of b1 were already sent, so only what follows this point belongs to
  // DistributWhiteInfo.
  const size_t before = BoardMessages().size();
  wb()->DistributWhiteInfo();
  const auto messages = BoardMessages();
  // Two more messages, a create and then a share, since b1 is shared. u2's b2 is stored as well
  // but adds none.
  ASSERT_EQ(before + 2, messages.size());
  EXPECT_EQ(1u, messages[before].opertype());
  EXPECT_EQ(4u, messages[before + 1].opertype());
  EXPECT_EQ("b1", messages[before + 1].boardid());
  const Lines lines = ModuleCallLog::Take();
  // The switch is static and would stay on for later tests.
  ModuleCallLog::Enable(false);
  // At its making and at the join after the leave.
  EXPECT_EQ(2, std::count(lines.begin(), lines.end(),
                          "WhiteboardModuleImp::Init"))
      << ::testing::PrintToString(lines);
  // The joins' own calls and the one above.
  EXPECT_EQ(3, std::count(lines.begin(), lines.end(),
                          "WhiteboardModuleImp::DistributWhiteInfo"));
}

TEST_F(WhiteboardTest, TheBoardMessageDecodesWithTheSchema) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  JoinAll();
  vexo::nyx::Whiteboard b = Board("b1", "u1", 1024, 768);
  b.description = "plan";
  b.backgroundFile = "http://127.0.0.1/files/bg.png";
  b.bgColor = tagColor(10, 20, 30, 40);
  // The id is unknown at this point, so nothing is sent, and the single packet expected below is
  // the create.
  wb()->updateBoard("b1", b);  // not stored: nothing sent
  ASSERT_EQ(0, wb()->createBoard(b));
  const auto packets = Sent(room_pdu::UPDATE_BOARD_MSG);
  ASSERT_EQ(1u, packets.size());
  // Without the variable the path is relative to the working directory. Two levels up from the
  // fixtures lead to the folder that holds sdk.
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  bool ok = false;
  // protoc reads the raw bytes by the .proto text, so the check does not lean on the C++ classes
  // that wrote them.
  const std::string text = testing::ProtocDecode(
      std::string(fixtures ? fixtures : "tests/fixtures") +
          "/../../sdk/nyxbase/src/pdu",
      "room_cmd_2.1.0.proto", "room_pdu.UpdateBoardMsg", packets[0].body(),
      &ok);
  ASSERT_TRUE(ok) << text;
  // The distinct colour values pin the channel order: tagColor(10, 20, 30, 40) is r, g, b, a.
  for (const char* field :
       {"operType: 1", "operNodeId: 11", "operUserId: \"u1\"",
        "boardId: \"b1\"", "board {", "objectId: \"b1\"", "ownerNodeId: 11",
        "ownerUserId: \"u1\"", "width: 1024", "height: 768", "bgColor {",
        "a: 40", "r: 10", "g: 20", "b: 30", "title: \"T b1\"",
        "description: \"plan\"",
        "extendData: \"http://127.0.0.1/files/bg.png\""}) {
    EXPECT_NE(std::string::npos, text.find(field)) << field << " in\n" << text;
  }
  // Fields left unset do not appear in protoc's text, so these names must be missing altogether.
  EXPECT_EQ(std::string::npos, text.find("bgImage"));
  EXPECT_EQ(std::string::npos, text.find("annotations"));
}

}  // namespace
}  // namespace rtcimp

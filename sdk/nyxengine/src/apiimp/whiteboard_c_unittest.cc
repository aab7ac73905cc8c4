// The whiteboard family through C over the fake module: the board record
// and its converters, snapshots, boards by value in callbacks, the redraw
// of every board and the calls that pass texts and windows.

#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_room.h"
#include "nyx/nyx_capi_whiteboard.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/apiimp/testing/fake_whiteboard.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace {

using rtcbase::testing::SdkLogCapture;
using rtcimp::testing::FakeEngine;
using rtcimp::testing::FakeWhiteboard;

std::vector<NYXWhiteboard> g_boards;
std::vector<std::string> g_heard;

vexo::nyx::Whiteboard B(const std::string& id) {
  vexo::nyx::Whiteboard b;
  b.id = id;
  b.ownerId = "owner";
  b.title = "title-" + id;
  b.backgroundFile = "bg.png";
  b.width = 1920;
  b.height = 1080;
  b.displayHeight = 540;
  b.displayWidth = 960;
  b.bgColor = rtcimp::tagColor(0x11, 0x22, 0x33, 0x44);
  b.winId = vexo::nyx::WindowId(0x3400005);
  b.parentId = vexo::nyx::WindowId(0x3400001);
  b.showToolbar = 0;
  return b;
}

class WhiteboardCapiTest : public ::testing::Test {
 protected:
  WhiteboardCapiTest() {
    g_boards.clear();
    g_heard.clear();
    FakeEngine::Current()->working = true;
    EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
    board_ = FakeWhiteboard::Of(static_cast<vexo::nyx::IRoom*>(room_));
    *board_ = FakeWhiteboard();
  }
  ~WhiteboardCapiTest() override {
    nyx_whitebord_uninit(board_);
    nyx_room_uninit(room_);
    FakeEngine::Current()->working = false;
  }
  static const char* RoomName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  NYXHandle init(const NYXWhiteboardCallback* cb) {
    NYXHandle handle = nullptr;
    EXPECT_EQ(0, nyx_whitebord_init(room_, cb, &handle));
    EXPECT_EQ(board_, handle);
    return handle;
  }

  NYXHandle room_ = nullptr;
  FakeWhiteboard* board_ = nullptr;
};

TEST(WhiteboardRecordTest, LayoutIsColourFirstIn584Bytes) {
  EXPECT_EQ(584u, sizeof(NYXWhiteboard));
  EXPECT_EQ(0u, offsetof(NYXWhiteboard, bgRed));
  EXPECT_EQ(3u, offsetof(NYXWhiteboard, bgAlpha));
  EXPECT_EQ(4u, offsetof(NYXWhiteboard, id));
  EXPECT_EQ(172u, offsetof(NYXWhiteboard, title));
  EXPECT_EQ(428u, offsetof(NYXWhiteboard, extendData));
  EXPECT_EQ(564u, offsetof(NYXWhiteboard, displayHeight));
  EXPECT_EQ(576u, offsetof(NYXWhiteboard, parentId));
  EXPECT_EQ(580u, offsetof(NYXWhiteboard, toolbar));
}

void OnBoard(NYXHandle, NYXWhiteboard board) { g_boards.push_back(board); }
void OnId(NYXHandle, const char* id) { g_heard.push_back(id); }
void OnSaved(NYXHandle, int result, const char* text) {
  g_heard.push_back(std::to_string(result) + ":" + text);
}

TEST_F(WhiteboardCapiTest, BoardEventsComeByValueThroughTheFirstTable) {
  NYXWhiteboardCallback table;
  memset(&table, 0, sizeof(table));
  table.onCreateBoardNotify = OnBoard;
  table.onShareBoardNotify = OnBoard;
  table.onCloseBoardNotify = OnId;
  table.onSaveResultNotify = OnSaved;
  NYXWhiteboardCallback quiet;
  memset(&quiet, 0, sizeof(quiet));
  init(&table);
  init(&quiet);
  EXPECT_EQ(1, board_->listenerSets);
  vexo::nyx::IMWhiteboardModule::IListener* l = board_->listener;
  l->onCreateBoardNotify(B("b1"));
  l->onUpdateBoardNotify(B("b2"));  // no entry
  l->onRemoveBoardNotify("b2");     // no entry
  l->onShareBoardNotify(B(std::string(200, 'x')));
  l->onCloseBoardNotify("b1");
  l->onSaveResultNotify(1001, "disk full");
  ASSERT_EQ(2u, g_boards.size());
  const NYXWhiteboard& b = g_boards[0];
  EXPECT_STREQ("b1", b.id);
  EXPECT_STREQ("owner", b.ownerId);
  EXPECT_STREQ("title-b1", b.title);
  EXPECT_STREQ("bg.png", b.extendData);
  EXPECT_EQ(0x11, b.bgRed);
  EXPECT_EQ(0x22, b.bgGreen);
  EXPECT_EQ(0x33, b.bgBlue);
  EXPECT_EQ(0x44, b.bgAlpha);
  EXPECT_EQ(1920, b.width);
  EXPECT_EQ(540, b.displayHeight);
  EXPECT_EQ(960, b.displayWidth);
  EXPECT_EQ(0x3400005u, b.winId);
  EXPECT_EQ(0x3400001u, b.parentId);
  EXPECT_EQ(0, b.toolbar);
  // A long id is cut inside its field.
  EXPECT_EQ(127u, strlen(g_boards[1].id));
  EXPECT_EQ(std::vector<std::string>({"b1", "1001:disk full"}), g_heard);
}

TEST_F(WhiteboardCapiTest, SharedSnapshotIsItsOwn) {
  NYXHandle h = init(nullptr);
  board_->boards = {B("a"), B("b"), B("c")};
  board_->shared = {B("b")};
  NYXWhiteboard one;
  EXPECT_EQ(1008, nyx_getSharedWhiteBoard(h, 0, &one));  // before the count
  EXPECT_EQ(1, nyx_getSharedWhiteCount(h));
  EXPECT_EQ(0, nyx_getSharedWhiteBoard(h, 0, &one));
  EXPECT_STREQ("b", one.id);
  EXPECT_EQ(1008, nyx_getSharedWhiteBoard(h, 1, &one));
  EXPECT_EQ(3, nyx_getWhiteBoardCount(h));
  EXPECT_EQ(0, nyx_getWhiteBoard(h, 2, &one));
  EXPECT_STREQ("c", one.id);
  NYXWhiteboard array[4];
  NYXWhiteboard* items = array;
  unsigned int count = 0;
  EXPECT_EQ(0, nyx_getWhiteBoards(h, &count, &items));
  EXPECT_EQ(0u, count);
  count = 2;
  EXPECT_EQ(0, nyx_getWhiteBoards(h, &count, &items));
  EXPECT_EQ(2u, count);
  EXPECT_STREQ("b", array[1].id);
  count = 4;
  EXPECT_EQ(0, nyx_getSharedWhiteBoards(h, &count, &items));
  EXPECT_EQ(1u, count);
  NYXWhiteboard* none = nullptr;
  EXPECT_EQ(1008, nyx_getWhiteBoards(h, &count, &none));
}

TEST_F(WhiteboardCapiTest, CountsNeverLogAndReadsNeedTheAdapter) {
  SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(0, nyx_getWhiteBoardCount(nullptr));
  EXPECT_EQ(0, nyx_getSharedWhiteCount(nullptr));
  board_->boards = {B("a")};
  EXPECT_EQ(0, nyx_getWhiteBoardCount(board_));
  NYXWhiteboard one;
  EXPECT_EQ(1008, nyx_getWhiteBoard(board_, 0, &one));
  EXPECT_EQ(0u, log.Count("Failed"));
  EXPECT_EQ(1008, nyx_shareBoard(nullptr, "a"));
  EXPECT_EQ(1u, log.Count("nyx_shareBoard Failed: (RT_FAILED(rv))"));
}

TEST_F(WhiteboardCapiTest, CallsCarryTheirArguments) {
  NYXHandle h = init(nullptr);
  NYXWhiteboard record;
  memset(&record, 0, sizeof(record));
  strcpy(record.id, "b1");
  // A title that fills its field without a terminator stops at the field.
  memset(record.title, 't', sizeof(record.title));
  record.width = 800;
  record.height = 600;
  record.bgRed = 1;
  record.bgAlpha = 0;
  record.winId = 0xFFFFFFF0u;
  record.toolbar = 1;
  board_->result = 1011;
  EXPECT_EQ(1011, nyx_createBoard(h, &record));
  EXPECT_EQ("b1", board_->created.id);
  EXPECT_EQ(128u, board_->created.title.size());
  EXPECT_EQ(1u, board_->created.bgColor.value);
  EXPECT_EQ(0xFFFFFFF0u, board_->created.winId.id());
  EXPECT_EQ(1011, nyx_updateBoard(h, "b1", &record));
  EXPECT_EQ(1011, nyx_shareBoard(h, "b1"));
  EXPECT_EQ(1011, nyx_closeBoard(h, "b1"));
  EXPECT_EQ(1011, nyx_removeBoard(h, "b1"));
  EXPECT_EQ(1011, nyx_setBackground(h, "b1", "bg.png"));
  EXPECT_EQ(1011, nyx_setBackgroundColor(h, "b1", 9, 8, 7, 0));
  EXPECT_EQ(std::vector<int>({9, 8, 7, 0}), board_->colour);
  EXPECT_EQ(1011, nyx_setWidth(h, "b1", 640));
  EXPECT_EQ(1011, nyx_setHeight(h, "b1", 480));
  // A window id above 2^31 travels as a negative int and comes out whole.
  EXPECT_EQ(1011, nyx_attachBoard(h, "b1", static_cast<int>(0xF0000001u)));
  EXPECT_EQ(0xF0000001u, board_->attachedWindow);
  EXPECT_EQ(1011, nyx_detachBoard(h, "b1"));
  EXPECT_EQ(std::vector<std::string>(
                {"createBoard:b1", "updateBoard:b1", "shareBoard:b1",
                 "closeBoard:b1", "removeBoard:b1", "setBackground:b1|bg.png",
                 "setBackgroundColor:b1", "setWidth:b1|640",
                 "setHeight:b1|480", "attachBoard:b1", "detachBoard:b1"}),
            board_->calls);
  EXPECT_EQ(1008, nyx_createBoard(h, nullptr));
  EXPECT_EQ(1008, nyx_updateBoard(h, "b1", nullptr));
}

TEST_F(WhiteboardCapiTest, RedrawAllRedrawsEveryBoardOr1015WithoutARoom) {
  NYXHandle h = init(nullptr);
  EXPECT_EQ(0, nyx_redrawall(h));
  EXPECT_TRUE(board_->annotation.redrawn.empty());
  board_->boards = {B("a"), B("b")};
  EXPECT_EQ(0, nyx_redrawall(h));
  EXPECT_EQ(std::vector<std::string>({"a", "b"}), board_->annotation.redrawn);
  board_->hasRoom = false;
  EXPECT_EQ(1015, nyx_redrawall(h));
  EXPECT_EQ(1008, nyx_redrawall(nullptr));
}

TEST_F(WhiteboardCapiTest, UninitWaitsForAWorkingEngineAndTheRoomLeavesIt) {
  NYXHandle h = init(nullptr);
  FakeEngine::Current()->working = false;
  EXPECT_EQ(1015, nyx_whitebord_uninit(h));
  EXPECT_NE(nullptr, board_->listener);
  FakeEngine::Current()->working = true;
  // The room's uninit does not end the whiteboards; the application does.
  EXPECT_EQ(0, nyx_room_uninit(room_));
  EXPECT_NE(nullptr, board_->listener);
  EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
  EXPECT_EQ(0, nyx_whitebord_uninit(h));
  EXPECT_EQ(nullptr, board_->listener);
}

}  // namespace

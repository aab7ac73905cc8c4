/*
 * Drives CWhiteBoard against a fake module that writes each call down as a string and a fake room
 * window, and checks which calls follow from the page's own methods and from notices. Notices are
 * fired on a separate thread by fromEngine, which then runs the Qt events so that queued work
 * reaches the page before the checks. Delayed work waits for no clock: the page is given a
 * scheduler that stores delay and closure, and a test runs the closure by hand. take() empties the
 * call record, so a comparison covers only what came since the last one.
 */
#include "room/pages/c_white_board.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "gtest/gtest.h"
#include "shell/meta_types.h"
#include "testing/fake_room_window.h"
#include "testing/fake_whiteboard_module.h"
#include "testing/qt_log_capture.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// Qt's types, which these macros open when Qt is built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '[' << list.join(", ").toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

using Board = FakeWhiteboardModule;

class WhiteBoardTest : public ::testing::Test {
 protected:
  WhiteBoardTest() {
    // Queued signals can carry only registered types between threads, so this comes before any
    // notice is fired.
    registerClientMetaTypes();
    room.userId = "me";
    room.frameWindow = 0x3a00007;  // an X11 id: 32 bits
    page = std::make_unique<CWhiteBoard>(
        nullptr, &room, &module, [this](int ms, std::function<void()> work) {
          delays.push_back(ms);
          pending.push_back(std::move(work));
        });
  }
  // Runs |work| on a thread of its own, as the engine's thread calls, and
  // delivers what it queued.
  static void fromEngine(std::function<void()> work) {
    std::thread engine(std::move(work));
    // After the join everything the engine thread posted is already queued, and the events are
    // then handled on the test's own thread.
    engine.join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  QStringList take() {
    QStringList out = module.calls;
    module.calls.clear();
    return out;
  }
  QString frame() const { return QString::number(room.frameWindow); }

  FakeRoomWindow room;
  FakeWhiteboardModule module;
  std::vector<int> delays;
  std::vector<std::function<void()>> pending;
  // Declared last and so destroyed first: the page still unregisters its listeners with |module|
  // while it goes.
  std::unique_ptr<CWhiteBoard> page;
};

TEST_F(WhiteBoardTest, OpeningSharesTheOwnBoardAgainElseCreatesOne) {
  page->openWhiteBoard(Board::board("b1", "me", 11));
  EXPECT_EQ(take(), (QStringList{"createBoard(b1)", "shareBoard(b1)",
                                 "attachBoard(b1," + frame() + ")"}));
  EXPECT_TRUE(page->boardShown());
  // The record names the frame as the parent before the share makes the
  // board's window.
  ASSERT_EQ(module.boards.size(), 1u);
  EXPECT_EQ(module.boards[0].parentId.id(), room.frameWindow);
  // A second open while shown does nothing.
  QtLogCapture log;
  page->openWhiteBoard(Board::board("b2", "me", 11));
  EXPECT_TRUE(take().isEmpty());
  EXPECT_EQ(log.lines().filter("OpenWhiteBoard exist board").size(), 1);
  // Closed, the own board is shared again, not created a second time.
  fromEngine([&] { module.fireClose("b1"); });
  EXPECT_EQ(take(), QStringList{"closeBoard(b1)"});
  EXPECT_FALSE(page->boardShown());
  page->openWhiteBoard(Board::board("b2", "me", 11));
  // b2 is passed in but b1 is shared, since the module still holds a record owned by "me"; b2 is
  // dropped and nothing is attached again.
  EXPECT_EQ(take(), QStringList{"shareBoard(b1)"});
  EXPECT_TRUE(page->boardShown());
  EXPECT_EQ(module.boards.size(), 1u);
}

TEST_F(WhiteBoardTest, WithoutAFrameWindowTheRecordsHandleIsUsed) {
  room.frameWindow = 0;
  page->openWhiteBoard(Board::board("b1", "me", 11));
  EXPECT_EQ(take().last(), "attachBoard(b1,11)");
}

TEST_F(WhiteBoardTest, CreateNoticesAreFollowedOnlyWhileNoBoardIsShown) {
  page->openWhiteBoard(Board::board("mine", "me"));
  take();
  QtLogCapture log;
  fromEngine([&] { module.fireCreate(Board::board("b7", "u2", 99)); });
  EXPECT_TRUE(take().isEmpty());
  EXPECT_EQ(log.lines().filter("slot_onCreateBoardNotify exist board").size(),
            1);
  // Removing the shown board leaves the page showing none, which is what lets the same b7 notice
  // through below.
  fromEngine([&] { module.fireRemove("mine"); });
  EXPECT_EQ(take(), QStringList{"removeBoard(mine)"});
  EXPECT_FALSE(page->boardShown());
  fromEngine([&] { module.fireCreate(Board::board("b7", "u2", 99)); });
  EXPECT_EQ(take(), (QStringList{"createBoard(b7)",
                                 "attachBoard(b7," + frame() + ")"}));
  // A create notice shows nothing yet.
  EXPECT_FALSE(page->boardShown());
  ASSERT_EQ(page->boards().size(), 1u);
  EXPECT_EQ(page->boards()[0].id, "b7");
  EXPECT_EQ(page->boards()[0].parentId.id(), room.frameWindow);
}

TEST_F(WhiteBoardTest, AShareNoticeRaisesTheFrameAndRedrawsLater) {
  module.boards = {Board::board("b3", "u2"), Board::board("b4", "u3")};
  room.active = false;
  fromEngine([&] { module.fireShare(Board::board("b3", "u2")); });
  EXPECT_EQ(room.calls, QStringList{"raiseFrame()"});
  EXPECT_EQ(take(), QStringList{"shareBoard(b3)"});
  EXPECT_TRUE(page->boardShown());
  // The redraw is only scheduled at this point. It runs with pending[0]() and covers every board
  // the module holds, b4 too, not just the shared b3.
  ASSERT_EQ(delays, std::vector<int>{3000});
  EXPECT_TRUE(module.annotation.calls.isEmpty());
  pending[0]();
  EXPECT_EQ(module.annotation.calls,
            (QStringList{"redrawAll(b3)", "redrawAll(b4)"}));
  // Shares are followed also while a board is shown; an active window is
  // not raised.
  room.calls.clear();
  fromEngine([&] { module.fireShare(Board::board("b4", "u3")); });
  EXPECT_TRUE(room.calls.isEmpty());
  EXPECT_EQ(take(), QStringList{"shareBoard(b4)"});
  EXPECT_EQ(delays.size(), 2u);
}

TEST_F(WhiteBoardTest, RemovingBoardsOfALeaverAndOfTheRoom) {
  // A board of u2 stands between the two of u1, so the removal has to pass over b1 and still reach
  // a2.
  module.boards = {Board::board("a1", "u1"), Board::board("b1", "u2"),
                   Board::board("a2", "u1")};
  page->openWhiteBoard(Board::board("mine", "me"));
  take();
  page->removeUserBoards("u1");
  EXPECT_EQ(take(), (QStringList{"removeBoard(a1)", "removeBoard(a2)"}));
  // The shown board was "mine", not one of u1's, and yet the page counts as showing none
  // afterwards.
  EXPECT_FALSE(page->boardShown());
  // A user without boards: nothing removed, but the page shows none.
  page->openWhiteBoard(Board::board("other", "me"));
  // The record of "mine" survived, so it is shared and "other" is never created.
  EXPECT_EQ(take(), QStringList{"shareBoard(mine)"});
  page->removeUserBoards("u9");
  EXPECT_TRUE(take().isEmpty());
  EXPECT_FALSE(page->boardShown());
  page->removeAllBoards();
  EXPECT_EQ(take(), (QStringList{"removeBoard(b1)", "removeBoard(mine)"}));
  EXPECT_TRUE(module.boards.empty());
}

TEST_F(WhiteBoardTest, SaveResultTips) {
  fromEngine([&] { module.fireSaved(5, "whatever.bmp"); });
  // Result 0 is the success case and puts the file name in the tip; 5 above gives the failure tip
  // without it. The name has non-ASCII letters to check that UTF-8 comes through.
  fromEngine([&] { module.fireSaved(0, "白板 1.bmp"); });
  EXPECT_EQ(room.calls,
            (QStringList{QString::fromUtf8("showTipMsg(截图失败!,3000)"),
                         QString::fromUtf8("showTipMsg(截图成功,已保存到当前目录"
                                           "下的文件名：白板 1.bmp,3000)")}));
}

TEST_F(WhiteBoardTest, AnnotationAndUpdateNoticesChangeNothing) {
  page->openWhiteBoard(Board::board("mine", "me"));
  take();
  fromEngine([&] {
    module.annotation.fireAll("mine");
    module.fireUpdate(Board::board("mine", "me"));
  });
  EXPECT_TRUE(take().isEmpty());
  EXPECT_TRUE(room.calls.isEmpty());
  EXPECT_TRUE(page->boardShown());
}

TEST_F(WhiteBoardTest, GoingUnregistersBothListeners) {
  EXPECT_EQ(module.listener, page.get());
  EXPECT_NE(module.annotation.listener, nullptr);
  page.reset();
  EXPECT_EQ(module.listener, nullptr);
  EXPECT_EQ(module.annotation.listener, nullptr);
}

}  // namespace

// The whiteboard creation form: the board a confirmation opens (size,
// title, owner, colour, window, id), cancelling and closing, on the room
// window's whiteboard page over the fake whiteboard module.

#include "room/pages/c_set_whiteboard.h"

#include <memory>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUuid>

#include "gtest/gtest.h"
#include "panels/testing/panels_test_util.h"
#include "room/pages/c_white_board.h"
#include "testing/fake_room_window.h"
#include "testing/fake_whiteboard_module.h"
#include "testing/qt_log_capture.h"

namespace {

// Joins the form to a real whiteboard page over a fake module. A click on OK travels from the form
// through the room's page pointer to the module, where the tests read the resulting record.
class SetWhiteboardTest : public testing::Test {
 protected:
  SetWhiteboardTest() {
    room.userId = "alice";
    // Differs from userId, so the owner check can tell which of the two ids the form writes into
    // the board.
    room.selfUserId = "alice@20";
    room.frameWindow = 0x3a00007;
    // The delay function drops its work, so no redraw is left pending after a test.
    board = std::make_unique<CWhiteBoard>(nullptr, &room, &module,
                                          [](int, std::function<void()>) {});
    room.whiteBoardPage = board.get();
    dialog = std::make_unique<CSetWhiteboard>(nullptr, &room);
  }
  template <typename T>
  T* child(const char* name) const {
    return dialog->findChild<T*>(name);
  }
  void setColour(int r, int g, int b, int a) {
    child<QSpinBox>("spinBox_r")->setValue(r);
    child<QSpinBox>("spinBox_g")->setValue(g);
    child<QSpinBox>("spinBox_b")->setValue(b);
    child<QSpinBox>("spinBox_a")->setValue(a);
  }
  // Confirms and returns the board the module was asked to create; the
  // page is then ready for another board.
  vexo::nyx::Whiteboard confirm() {
    module.boards.clear();
    child<QPushButton>("pushButton_board_ok")->click();
    // A non-fatal check, since ASSERT_EQ cannot be used in a function that returns a value. The
    // next line then covers the empty case by returning a blank board instead of reading past the
    // end.
    EXPECT_EQ(module.boards.size(), 1u);
    vexo::nyx::Whiteboard made = module.boards.empty() ? vexo::nyx::Whiteboard() : module.boards[0];
    // Clears the page's flag for a shown board. Without it the next openWhiteBoard would return
    // early and the following confirmation would create nothing.
    board->removeAllBoards();
    // Forgets the calls of both the creation and the removal, so they don't show up in a later
    // check.
    module.calls.clear();
    return made;
  }

  FakeRoomWindow room;
  FakeWhiteboardModule module;
  std::unique_ptr<CWhiteBoard> board;
  std::unique_ptr<CSetWhiteboard> dialog;
};

TEST_F(SetWhiteboardTest, AnUntouchedFormMakesAnOpaqueWhite800By500BoardOverTheFrame) {
  EXPECT_FALSE(dialog->isVisible());
  dialog->show();
  child<QPushButton>("pushButton_board_ok")->click();
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_EQ(module.boards.size(), 1u);
  const vexo::nyx::Whiteboard& made = module.boards[0];
  const QString id = QString::fromStdString(made.id);
  // The page creates, shares and then attaches. The window appears in decimal: 0x3a00007 is
  // 60817415.
  EXPECT_EQ(module.calls, (QStringList{"createBoard(" + id + ")", "shareBoard(" + id + ")",
                                       "attachBoard(" + id + ",60817415)"}));
  EXPECT_EQ(made.width, 800);
  EXPECT_EQ(made.height, 500);
  EXPECT_EQ(made.title, "");
  EXPECT_EQ(made.description, "");
  EXPECT_EQ(made.bgColor.value, 0xFFFFFFFFu);
  EXPECT_EQ(made.ownerId, "alice@20");
  // The room frame's window, not the hidden form's.
  EXPECT_EQ(made.winId.id(), room.frameWindow);
  EXPECT_NE(made.winId.id(), static_cast<vexo::nyx::NativeWindowHandle>(dialog->winId()));
  EXPECT_EQ(made.displayWidth, 0);
  EXPECT_EQ(made.displayHeight, 0);
  EXPECT_EQ(made.showToolbar, 1);
}

TEST_F(SetWhiteboardTest, TheFormsEntriesMakeTheBoard) {
  struct Case {
    const char* title;
    int w, h;
    int r, g, b, a;
    uint32_t colour;
  };
  // Widths 1000 and 200 and heights 100 and 1000 are the ends of the spin boxes' ranges, so they
  // must pass unclamped.
  const Case cases[] = {
      {"plan", 1000, 100, 1, 2, 3, 4, 0x04030201u},
      {"设计白板", 200, 1000, 255, 0, 0, 128, 0x800000FFu},
      {"x", 640, 480, 0, 0, 255, 0, 0x00FF0000u},
  };
  for (const Case& c : cases) {
    child<QLineEdit>("lineEdit_name")->setText(u8(c.title));
    child<QSpinBox>("spinBox_w")->setValue(c.w);
    child<QSpinBox>("spinBox_h")->setValue(c.h);
    setColour(c.r, c.g, c.b, c.a);
    const vexo::nyx::Whiteboard made = confirm();
    EXPECT_EQ(made.title, c.title);
    EXPECT_EQ(made.width, c.w) << c.title;
    EXPECT_EQ(made.height, c.h) << c.title;
    // Red is the lowest byte and alpha the highest: 1, 2, 3, 4 pack to 0x04030201, and red 255
    // with alpha 128 gives 0x800000FF.
    EXPECT_EQ(made.bgColor.value, c.colour) << c.title;
    EXPECT_EQ(made.bgColor.r(), c.r);
    EXPECT_EQ(made.bgColor.a(), c.a);
  }
}

TEST_F(SetWhiteboardTest, EveryConfirmationMakesANewIdWithoutBraces) {
  QStringList ids;
  for (int i = 0; i < 3; ++i) {
    const QString id = QString::fromStdString(confirm().id);
    // 32 hex digits and 4 hyphens make 36 characters; with the braces it would be 38.
    EXPECT_EQ(id.size(), 36) << id.toStdString();
    EXPECT_FALSE(id.contains("{") || id.contains("}")) << id.toStdString();
    EXPECT_FALSE(QUuid(id).isNull()) << id.toStdString();
    EXPECT_FALSE(ids.contains(id)) << id.toStdString();
    ids << id;
  }
}

TEST_F(SetWhiteboardTest, CancelAndCloseOnlyHideAndKeepTheEntries) {
  dialog->show();
  child<QLineEdit>("lineEdit_name")->setText("notes");
  child<QSpinBox>("spinBox_w")->setValue(300);
  child<QPushButton>("pushButton_board_cancel")->click();
  EXPECT_FALSE(dialog->isVisible());
  dialog->show();
  // close() returns false because the form ignores the close event; it vanishes through its own
  // hide() instead.
  EXPECT_FALSE(dialog->close());
  EXPECT_FALSE(dialog->isVisible());
  // Neither cancelling nor closing may reach the whiteboard page.
  EXPECT_TRUE(module.calls.isEmpty());
  dialog->show();
  EXPECT_EQ(child<QLineEdit>("lineEdit_name")->text(), "notes");
  EXPECT_EQ(child<QSpinBox>("spinBox_w")->value(), 300);
  // Confirming shows that the kept entries are also the ones the board is built from, not just
  // text left on display.
  const vexo::nyx::Whiteboard made = confirm();
  EXPECT_EQ(made.title, "notes");
  EXPECT_EQ(made.width, 300);
}

TEST_F(SetWhiteboardTest, TheFormIsAFixedWindowModalWindowOnTop) {
  EXPECT_EQ(dialog->windowTitle(), u8("白板信息"));
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  // Equal minimum and maximum sizes are what keep the user from resizing the form.
  EXPECT_EQ(dialog->minimumSize(), QSize(450, 255));
  EXPECT_EQ(dialog->maximumSize(), QSize(450, 255));
  struct Range {
    const char* name;
    int min, max, value;
  };
  // The form reads these boxes without checks of its own, so the ranges guard the board's size.
  // Colours stay within 0 to 255, and the byte mask in makeBoard loses nothing.
  for (const Range& r : {Range{"spinBox_w", 200, 1000, 800}, Range{"spinBox_h", 100, 1000, 500},
                         Range{"spinBox_r", 0, 255, 255}, Range{"spinBox_a", 0, 255, 255}}) {
    QSpinBox* box = child<QSpinBox>(r.name);
    EXPECT_EQ(box->minimum(), r.min) << r.name;
    EXPECT_EQ(box->maximum(), r.max) << r.name;
    EXPECT_EQ(box->value(), r.value) << r.name;
  }
}

TEST(SetWhiteboardAloneTest, WithoutAWhiteboardPageAConfirmationOnlyHides) {
  FakeRoomWindow room;
  // A room that has no whiteboard page and no room at all must end the same way. The casts give
  // both list elements one type, which the loop needs.
  for (RoomWindowFace* owner : {static_cast<RoomWindowFace*>(&room),
                                static_cast<RoomWindowFace*>(nullptr)}) {
    CSetWhiteboard dialog(nullptr, owner);
    dialog.show();
    // A new capture for each round, so the count of 1 belongs to this dialog alone.
    QtLogCapture log;
    dialog.findChild<QPushButton*>("pushButton_board_ok")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(log.count("no whiteboard page"), 1);
  }
}

}  // namespace

// The share page, its thumbnail button and the share selector: the grid's
// size and places, the captions, which source is preselected and shared,
// the page's closing, Space on its buttons, and where the selector goes.

#include "panels/c_shared_page.h"

#include <memory>

#include <QCheckBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "gtest/gtest.h"
#include "panels/c_share_selector.h"
#include "panels/my_tool_button.h"
#include "panels/testing/panels_test_util.h"
#include "testing/fake_room_window.h"
#include "testing/qt_log_capture.h"

namespace {

// A shared fixture builds the page as a child of a plain room widget, with a FakeRoomWindow as
// owner whose call list the tests read back as strings. Tests fill the page as share mode does,
// click widgets found by object name, then check the grid layout, the recorded calls and the count
// of closings. The page's closeSharePage signal reaches a fixture slot that hides and clears the
// page, so a successful share ends with an empty grid. Cleared buttons go through deferred
// deletion, which a test has to run itself before it can expect them gone.
vexo::nyx::ScreenWindow source(const QString& name, int type = 2) {
  vexo::nyx::ScreenWindow s;
  s.name = name.toUtf8().toStdString();
  s.id = name.toStdString();
  s.status = vexo::nyx::ds_ready;
  // 1 marks a screen and 2 a window: the caption cases expect "Desktop" to be renamed for type 1
  // and left alone for type 2.
  s.type = type;
  return s;
}

class SharedPageTest : public testing::Test {
 protected:
  SharedPageTest() {
    room.resize(1024, 650);
    page = std::make_unique<CSharedPage>(&room, &owner);
    // What the room window's slot_close_sharepage does.
    closeSlot = QObject::connect(page.get(), &CSharedPage::closeSharePage, page.get(), [this] {
      // The page is also the connection's context object, so the connection goes away with it. The
      // slot runs inside the emit, so clearItems can run while a button of the page is still
      // handling its own event.
      ++closings;
      page->hide();
      page->clearItems();
    });
  }
  // As the room window's share mode fills the page.
  void fill(const QList<vexo::nyx::ScreenWindow>& sources) {
    // The order matters at the end: setItemClicked checks the first source added, so it has to
    // follow the addItem calls. clearItems drops what an earlier fill left, which lets a test fill
    // the same page repeatedly.
    page->show();
    page->setItemCount(sources.size());
    page->clearItems();
    for (const auto& s : sources)
      page->addItem(QString(), s);
    page->setItemClicked();
  }
  void fillCount(int n) {
    QList<vexo::nyx::ScreenWindow> sources;
    // Source 0 is a screen and the rest are windows with distinct names, so a shared name
    // identifies its button.
    for (int i = 0; i < n; ++i)
      sources << source(i == 0 ? "Desktop_primary" : QString("window %1").arg(i), i == 0 ? 1 : 2);
    fill(sources);
  }
  QGridLayout* grid() const {
    return qobject_cast<QGridLayout*>(page->findChild<QScrollArea*>("scrollArea")->widget()->layout());
  }
  QSize gridSize() const { return page->findChild<QScrollArea*>("scrollArea")->widget()->size(); }
  // The thumbnail buttons in the grid, in the order they were added.
  QList<MyToolButton*> buttons() const {
    QList<MyToolButton*> out;
    // QGridLayout numbers its items in the order they were added, whatever their cells, so index i
    // here is the i-th source.
    for (int i = 0; i < grid()->count(); ++i)
      out << qobject_cast<MyToolButton*>(grid()->itemAt(i)->widget());
    return out;
  }
  QPoint cell(MyToolButton* b) const {
    // An indexOf of -1 leaves these values untouched, so a button outside the grid reads as (-1,
    // -1). The result is (column, row), x first: the fifth source is at (1, 1).
    int row = -1, column = -1, rs = 0, cs = 0;
    grid()->getItemPosition(grid()->indexOf(b), &row, &column, &rs, &cs);
    return QPoint(column, row);
  }
  QPushButton* push(const char* name) const { return page->findChild<QPushButton*>(name); }
  void doubleClick(MyToolButton* b, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint at = b->rect().center();
    // The sequence a real double click makes.
    QTest::mousePress(b, button, Qt::NoModifier, at);
    QTest::mouseRelease(b, button, Qt::NoModifier, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, b->mapToGlobal(at), button, button,
                    Qt::NoModifier);
    // The double click may run the whole share and close, which disposes of the button. The
    // pointer turns null if the button was destroyed at once, and the closing release is then left
    // out; with deferred deletion the button is still there and gets it.
    QPointer<MyToolButton> alive = b;
    QCoreApplication::sendEvent(b, &dbl);
    if (alive)
      QTest::mouseRelease(b, button, Qt::NoModifier, at);
  }
  QStringList shares() const { return owner.calls.filter("applyScreenShare"); }

  // Members are destroyed in reverse order: the page goes before the owner it points to and before
  // the room. Deleting the page first also takes it off the room's child list, so the room does
  // not delete it again.
  QWidget room;
  FakeRoomWindow owner;
  std::unique_ptr<CSharedPage> page;
  // Kept so that a test can cut the room window's part and see what the page does by itself.
  QMetaObject::Connection closeSlot;
  int closings = 0;
};

TEST_F(SharedPageTest, TheGridTakesThreeSourcesARowAndGrowsPastSix) {
  struct Case {
    int sources;
    QSize size;
  };
  // Up to six sources, none included, the height stays 360. Beyond that it is 200 for each row
  // begun: 7 and 9 sources need three rows, 600, and 10 begins a fourth, 800.
  for (const Case& c : {Case{0, {600, 360}}, Case{1, {600, 360}}, Case{6, {600, 360}},
                        Case{7, {600, 600}}, Case{9, {600, 600}}, Case{10, {600, 800}}}) {
    fillCount(c.sources);
    EXPECT_EQ(gridSize(), c.size) << c.sources;
    const QList<MyToolButton*> added = buttons();
    ASSERT_EQ(added.size(), c.sources);
    for (int i = 0; i < c.sources; ++i)
      EXPECT_EQ(cell(added[i]), QPoint(i % 3, i / 3)) << c.sources << " " << i;
  }
  // Seven sources fill rows 0 to 2.
  fillCount(7);
  EXPECT_EQ(cell(buttons().last()), QPoint(0, 2));
}

TEST_F(SharedPageTest, CaptionsShortenPast24CharactersAndNameScreensAsTheDesktop) {
  struct Case {
    const char* name;
    int type;
    const char* caption;
  };
  // 24 characters stay whole; 25 are cut to 19 plus "...". The count is of characters, not UTF-8
  // bytes, as the Chinese name shows. In the last case the name has 25 characters, so it counts as
  // too long, but the cut applies to the renamed text: that has 10 characters, fewer than 19, so
  // it stays whole and still gets the dots.
  const Case cases[] = {
      {"abcdefghijklmnopqrstuvwx", 2, "abcdefghijklmnopqrstuvwx"},
      {"abcdefghijklmnopqrstuvwxy", 2, "abcdefghijklmnopqrs..."},
      {"一二三四五六七八九十一二三四五六七八九十一二三四五", 2, "一二三四五六七八九十一二三四五六七八九..."},
      {"Desktop_1", 1, "桌面_1"},
      {"Desktop", 1, "桌面"},
      // A window is never renamed, whatever its title.
      {"Desktop_1", 2, "Desktop_1"},
      // The length is that of the name as given.
      {"DesktopDesktopDesktopDesk", 1, "桌面桌面桌面Desk..."},
  };
  for (const Case& c : cases) {
    fill({source(u8(c.name), c.type)});
    ASSERT_EQ(buttons().size(), 1);
    MyToolButton* b = buttons().first();
    EXPECT_EQ(b->text(), u8(c.caption)) << c.name;
    EXPECT_TRUE(b->isCheckable());
    EXPECT_TRUE(b->autoExclusive());
    EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The same owner serves every case, so calls of the previous case would otherwise show up in
    // shares().
    owner.calls.clear();
    push("pushButton_shared")->click();
    // The full name, not the caption, is shared.
    EXPECT_EQ(shares(), QStringList{"applyScreenShare(" + u8(c.name) + ")"}) << c.name;
  }
}

TEST_F(SharedPageTest, TheThumbnailIsReadWithForwardSlashesAndAMissingOneLeavesNoPicture) {
  QTemporaryDir dir;
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString file = dir.path() + "/0.png";
  ASSERT_TRUE(picture.save(file));
  page->show();
  // The backslashes must be turned back into slashes for the picture to load where a backslash is
  // not a path separator.
  page->addItem(QString(file).replace('/', '\\'), source("Desktop_primary", 1));
  page->addItem(dir.path() + "/missing.png", source("editor"));
  const QList<MyToolButton*> added = buttons();
  ASSERT_EQ(added.size(), 2);
  EXPECT_FALSE(added[0]->icon().isNull());
  // The picture is stretched to the exact size: 400x300 fitted into 190x140 with its proportions
  // kept would be 187x140.
  EXPECT_EQ(added[0]->icon().availableSizes().value(0), QSize(190, 140));
  EXPECT_EQ(added[0]->iconSize(), QSize(190, 140));
  // At least 200x170 around a 190x140 icon leaves 30 pixels of height for the caption under it.
  EXPECT_GE(added[0]->minimumSize().width(), 200);
  EXPECT_GE(added[0]->minimumSize().height(), 170);
  EXPECT_TRUE(added[1]->icon().isNull());
  // The button without a picture still works.
  added[1]->click();
  push("pushButton_shared")->click();
  EXPECT_EQ(shares(), QStringList{"applyScreenShare(editor)"});
}

TEST_F(SharedPageTest, TheFirstSourceAddedIsPreselectedAndOkSharesTheCheckedOne) {
  fill({source("Desktop_primary", 1), source("Desktop_1", 1), source("editor"), source("mail")});
  const QList<MyToolButton*> added = buttons();
  EXPECT_TRUE(added[0]->isChecked());
  for (int i = 1; i < added.size(); ++i)
    EXPECT_FALSE(added[i]->isChecked()) << i;
  // A click moves the selection; "确定" shares it and closes the page.
  added[2]->click();
  // Auto-exclusive buttons with the same parent uncheck one another, so no code has to clear the
  // old choice.
  EXPECT_FALSE(added[0]->isChecked());
  push("pushButton_shared")->click();
  EXPECT_EQ(shares(), QStringList{"applyScreenShare(editor)"});
  EXPECT_EQ(closings, 1);
  EXPECT_FALSE(page->isVisible());
  EXPECT_EQ(grid()->count(), 0);
}

TEST_F(SharedPageTest, OkWithNothingCheckedOnlyLogs) {
  // No sources at all, and sources none of which is checked.
  for (bool withSources : {false, true}) {
    page->show();
    page->clearItems();
    if (withSources) {
      page->addItem(QString(), source("editor"));
      page->addItem(QString(), source("mail"));
    } else {
      // With no items this must do nothing, rather than reach for a first button. The other pass
      // leaves the call out, so its two buttons stay unchecked.
      page->setItemClicked();
    }
    QtLogCapture log;
    push("pushButton_shared")->click();
    // The text is matched as spelled, so the page's message and this string have to change
    // together.
    EXPECT_EQ(log.count("no item selectd"), 1) << withSources;
    EXPECT_TRUE(shares().isEmpty());
    EXPECT_EQ(closings, 0);
    EXPECT_TRUE(page->isVisible());
  }
}

TEST_F(SharedPageTest, ADoubleClickSharesItsSourceOnceAndClosesThePage) {
  fill({source("Desktop_primary", 1), source("editor"), source("mail")});
  QPointer<MyToolButton> mail = buttons()[2];
  QSignalSpy clicked(mail.data(), &QToolButton::clicked);
  QSignalSpy doubled(mail.data(), &MyToolButton::doubleClicked);
  // The close that follows clears the items from inside the button's own
  // event: the button must outlive it.
  doubleClick(mail);
  EXPECT_EQ(doubled.count(), 1);
  // The first press is a click; the double click is no second one.
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(shares(), QStringList{"applyScreenShare(mail)"});
  EXPECT_EQ(closings, 1);
  EXPECT_FALSE(page->isVisible());
  EXPECT_EQ(grid()->count(), 0);
  // No event loop runs here, so the deferred deletions have to be delivered by hand before the
  // pointer can turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(mail.isNull());
  EXPECT_TRUE(page->findChildren<MyToolButton*>().isEmpty());
}

TEST_F(SharedPageTest, OtherDoubleClicksAndStaleButtonsShareNothing) {
  fill({source("editor"), source("mail")});
  MyToolButton* mail = buttons()[1];
  QSignalSpy doubled(mail, &MyToolButton::doubleClicked);
  doubleClick(mail, Qt::RightButton);
  EXPECT_EQ(doubled.count(), 0);
  // A button that is not the page's.
  MyToolButton stranger(nullptr);
  page->slot_itemClicked(&stranger);
  page->slot_itemClicked(nullptr);
  EXPECT_TRUE(shares().isEmpty());
  EXPECT_EQ(closings, 0);
  // A button of the items that were cleared.
  page->clearItems();
  // The cleared button still exists, since its deferred deletion has not been delivered, so the
  // pointer is valid to pass. What counts is that it is no longer among the page's items.
  page->slot_itemClicked(mail);
  EXPECT_TRUE(shares().isEmpty());
}

TEST_F(SharedPageTest, CancelAsksForTheCloseAndTheTitleBarClosesThePage) {
  fill({source("editor")});
  QSignalSpy closing(page.get(), &CSharedPage::closeSharePage);
  // "取消" only asks: the room window's slot hides the page.
  QObject::disconnect(closeSlot);
  push("pushButton_share_cancel")->click();
  EXPECT_EQ(closing.count(), 1);
  EXPECT_TRUE(page->isVisible());
  push("main_close")->click();
  // One signal from the cancel button and one from the title bar's close, which hides the page
  // even with the room window's slot disconnected.
  EXPECT_EQ(closing.count(), 2);
  EXPECT_FALSE(page->isVisible());
  EXPECT_TRUE(shares().isEmpty());
}

TEST_F(SharedPageTest, SpaceOnTheBottomButtonsIsSwallowed) {
  fill({source("editor")});
  for (const char* name : {"pushButton_shared", "pushButton_share_cancel"}) {
    QPushButton* b = push(name);
    QSignalSpy clicked(b, &QPushButton::clicked);
    b->setFocus();
    // A QPushButton normally takes Space as a click. As fill has preselected a source, a Space let
    // through to "确定" would share it.
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 0) << name;
  }
  EXPECT_TRUE(shares().isEmpty());
  EXPECT_EQ(closings, 0);
  EXPECT_TRUE(page->isVisible());
}

TEST_F(SharedPageTest, ThePageIsAFramelessWindowModalWindowWithItsOptionsHidden) {
  EXPECT_TRUE(page->isWindow());
  EXPECT_TRUE(page->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(page->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(page->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(page->windowTitle(), u8("共享屏幕"));
  EXPECT_FALSE(page->isVisible());
  // A child reports itself invisible while its window is hidden, so the check below means
  // something only once the page is shown.
  page->show();
  for (const char* name : {"checkBox_sharePcAudio", "checkBox_usePlayMode"})
    EXPECT_FALSE(page->findChild<QCheckBox*>(name)->isVisible()) << name;
  // The getters follow the boxes' state even while the boxes are hidden, and each reads its own
  // box.
  page->findChild<QCheckBox*>("checkBox_usePlayMode")->setChecked(true);
  EXPECT_TRUE(page->isUsePlayMode());
  EXPECT_FALSE(page->isSharePcAudio());
}

TEST_F(SharedPageTest, ThePageIsDraggedByItsBody) {
  page->move(100, 100);
  page->show();
  // Read back after show, as the window system may place the window elsewhere than asked.
  const QPoint start = page->pos();
  QWidget* body = page->findChild<QWidget*>("sharedpage_title_bar");
  const QPoint at(10, 10);
  QTest::mousePress(body, Qt::LeftButton, Qt::NoModifier, at);
  // A move event names no button of its own; the held left button goes in the second argument, the
  // state of the buttons. The global position is taken before the page moves, so it is 30 right
  // and 20 down of the press.
  QMouseEvent move(QEvent::MouseMove, at + QPoint(30, 20), body->mapToGlobal(at + QPoint(30, 20)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(body, &move);
  QTest::mouseRelease(body, Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 20));
  EXPECT_EQ(page->pos(), start + QPoint(30, 20));
}

TEST_F(SharedPageTest, ClearItemsEmptiesTheGridAndTheNextItemStartsAtTheTop) {
  fillCount(5);
  page->clearItems();
  EXPECT_EQ(grid()->count(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(page->findChildren<MyToolButton*>().isEmpty());
  // Nothing left to preselect or share.
  page->setItemClicked();
  push("pushButton_shared")->click();
  EXPECT_TRUE(shares().isEmpty());
  page->addItem(QString(), source("mail"));
  ASSERT_EQ(buttons().size(), 1);
  // Places start over after a clear: the sixth button added in this test lands in the first cell,
  // not after the five that were removed.
  EXPECT_EQ(cell(buttons().first()), QPoint(0, 0));
  page->setItemClicked();
  EXPECT_TRUE(buttons().first()->isChecked());
}

TEST_F(SharedPageTest, TheSelectorSitsOnItsBottomLeftCornerAndMovesOnlyWhileShown) {
  // The selector is a child of the room, so it cannot become visible until the room is shown.
  room.show();
  CShareSelector* selector = room.findChild<CShareSelector*>();
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector, page->selector());
  EXPECT_FALSE(selector->isWindow());
  EXPECT_EQ(selector->size(), QSize(161, 61));
  EXPECT_FALSE(selector->isVisible());
  // Hidden: not moved.
  const QPoint before = selector->pos();
  page->moveSelector(300, 500);
  EXPECT_EQ(selector->pos(), before);

  page->showSelector(true, 120, 580);
  EXPECT_TRUE(selector->isVisible());
  // y is the bottom edge, and the selector is 61 high: 580 - 61 = 519 here, and 600 - 61 = 539
  // after the move below.
  EXPECT_EQ(selector->geometry(), QRect(120, 519, 161, 61));
  page->moveSelector(200, 600);
  EXPECT_EQ(selector->pos(), QPoint(200, 539));
  struct Bad {
    int x, y;
  };
  // A zero or negative value in either coordinate leaves the selector where it was, even if the
  // other one is usable.
  for (const Bad& b : {Bad{0, 600}, Bad{200, 0}, Bad{-5, 600}, Bad{200, -1}}) {
    page->moveSelector(b.x, b.y);
    EXPECT_EQ(selector->pos(), QPoint(200, 539)) << b.x << "," << b.y;
  }
  // Hiding ignores the coordinates passed with it.
  page->showSelector(false, 10, 10);
  EXPECT_FALSE(selector->isVisible());
  EXPECT_EQ(selector->pos(), QPoint(200, 539));
}

TEST_F(SharedPageTest, TheSelectorsEntriesHideItAndAskTheRoomWindow) {
  room.show();
  CShareSelector* selector = room.findChild<CShareSelector*>();
  struct Case {
    const char* button;
    const char* call;
  };
  for (const Case& c : {Case{"toolButton_sharewnd", "shareScreenMode(0)"},
                        Case{"toolButton_shareboard", "createWhiteBoard(0)"}}) {
    // Shown again for each case, because the entry clicked in the previous one hid it.
    page->showSelector(true, 100, 500);
    owner.calls.clear();
    QToolButton* b = selector->findChild<QToolButton*>(c.button);
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    b->click();
    EXPECT_EQ(owner.calls, QStringList{c.call});
    EXPECT_FALSE(selector->isVisible());
  }
  // Without a room window the entries do nothing.
  CShareSelector lone(nullptr, &room);
  lone.show();
  lone.findChild<QToolButton*>("toolButton_sharewnd")->click();
  EXPECT_TRUE(lone.isVisible());
}

TEST(SharedPageAloneTest, WithoutAParentThereIsNoSelectorToPlace) {
  FakeRoomWindow owner;
  CSharedPage page(nullptr, &owner);
  EXPECT_EQ(page.selector(), nullptr);
  // Both calls have to cope with the null selector; the test passes if they simply return.
  page.showSelector(true, 10, 100);
  page.moveSelector(10, 100);
}

}  // namespace

// The participants list: the row order under joins, leaves, hands, cameras
// and host changes, the marks, search, count, levels, device labels and
// the more menu.

#include "room/participants/c_user_page_ui.h"

#include <functional>
#include <map>
#include <random>
#include <set>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include "gtest/gtest.h"
#include "panels/c_user_item.h"
#include "panels/testing/panels_test_util.h"
#include "room/toolbars/testing/room_texts.h"
#include "testing/fake_room_window.h"
#include "testing/qt_log_capture.h"

namespace {

// Builds a participant record. An empty name falls back to the id, so user("a") and user("a", "")
// both give a row named "a"; the data and extra fields stay empty unless given.
vexo::nyx::User user(const QString& id, const QString& name = QString(),
                     const QString& data = QString(),
                     const QString& extra = QString()) {
  vexo::nyx::User u;
  u.userId = id.toStdString();
  u.userName = (name.isEmpty() ? id : name).toStdString();
  u.userData = data.toStdString();
  u.extraInfo = extra.toStdString();
  return u;
}

class UserPageTest : public testing::Test {
 protected:
  // Sets the room window before a test adds a row, because the page asks it for the own user and
  // the host. The own user is "me" in each test of the fixture.
  UserPageTest() {
    installRoomTexts();
    room.userId = "me";
    page.setRoomWindow(&room);
    // Stands in for the default runner, which runs the menu modally and would hold the test until
    // somebody closed it. This one notes the entries and returns at once.
    page.setMenuRunner([this](QMenu* menu, const QPoint&) {
      ++menuRuns;
      shownActions.clear();
      for (QAction* a : menu->actions()) {
        // Only visible actions are noted, as "objectName=text", so a test compares what the user
        // would see rather than what the menu holds.
        if (a->isVisible())
          shownActions << a->objectName() + "=" + a->text();
      }
    });
  }

  // The microphone's level pictures a0 to a4, each a square of its own
  // red (the level times 50).
  void writeLevelPictures() {
    // The reds are 0, 50, 100, 150 and 200. PNG keeps colours exactly, so the red of one pixel
    // tells which picture a label shows.
    for (int level = 0; level < 5; ++level) {
      QImage image(4, 4, QImage::Format_ARGB32);
      image.fill(QColor(level * 50, 10, 10));
      // QImage::save does not create folders, so the folder has to exist first. Making it again on
      // the later rounds does nothing.
      QDir().mkpath(QFileInfo(icons.path("audio/a0.png")).path());
      // A fatal assertion leaves only this helper, not the test that called it, which is why
      // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
      ASSERT_TRUE(image.save(icons.path(QString("audio/a%1.png").arg(level))));
    }
  }

  // Reads the order through the page's own item list, so the ids come from the items themselves
  // and a renamed row appears under its new id.
  QStringList rowIds() const {
    QStringList ids;
    for (CUserItem* item : page.getUserItems())
      ids << item->getUserId();
    return ids;
  }
  // The label reads joined/total in full-width brackets: three joined and two still to come give
  // 3/5.
  QString countText() const {
    return page.findChild<QLabel*>("lab_userpage_count")->text();
  }
  // Finds a widget by its object name at any depth and gives null when there is none. The tests
  // cast the result to a button without a check, so renaming a widget in the form breaks them.
  QWidget* child(const char* name) const {
    return page.findChild<QWidget*>(name);
  }
  // The owner sets the host the way the room window learns it.
  void makeHost(const QString& id) {
    // The room has to know the new host before the page is told, since the page asks the room
    // about the host while it updates its rows.
    room.hostId = id;
    room.host = id == room.userId;
    page.setMasterUid(id);
    page.updateItemStatus(id);
  }

  // The rows' debug lines stay out of the test's output.
  QtLogCapture quiet;
  // Members are destroyed in reverse order of declaration. The page comes after the log capture,
  // the icon folder and the room, so all three outlive it; the page keeps a plain pointer to the
  // room.
  ScopedIconFolder icons;
  FakeRoomWindow room;
  // Built with the default FormBuild::Now, so child widgets can be looked up before the page is
  // ever shown.
  CUserPageUi page;
  int menuRuns = 0;
  QStringList shownActions;
};

// 0: raised hand and camera; 1: either; 2: neither.
int tier(const CUserItem* item) {
  // A smaller number belongs higher in the list: hand and camera give 2 - 2 = 0, one of them gives
  // 1, neither gives 2.
  const int marks = int(item->isHandupShown()) + int(item->isVideoOn());
  return 2 - marks;
}

// Applies random joins, leaves, hands, cameras and host changes and checks the ordering rules
// after each. The test keeps only the set of who is present, not an expected order, because rows
// with equal marks may stand in either order.
TEST_F(UserPageTest, RandomWalkKeepsTheRowOrder) {
  // The seeds are fixed so that a failure can be run again. One page serves all three walks, hence
  // the clear at the start of each.
  for (unsigned seed : {1u, 7u, 2026u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    page.clearUserItems();
    std::mt19937 random(seed);
    // Gives 0 to n - 1 and needs n to be at least 1. That holds for the joined list, since the own
    // user never leaves it.
    auto pick = [&random](int n) {
      return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    // The previous walk may have ended with another host, so the room is set back before the two
    // fixed rows join.
    room.hostId = "h@20";
    room.host = false;
    page.addUserItem(user("me"), true, false, QString());
    page.addUserItem(user("h@20"), false, true, QString());
    QStringList joined = {"me", "h@20"};
    std::set<QString> left;
    int next = 0;
    for (int step = 0; step < 300; ++step) {
      SCOPED_TRACE(step);
      // Of the seven values, 0 is a join, 1 a leave, 2 and 3 a hand up or down, 4 and 5 a camera
      // on or off, and 6 a new host.
      const int op = pick(7);
      const QString any = joined[pick(joined.size())];
      QString trail;
      // With fewer than three present the step is always a join, so the walk does not linger on
      // the fixed rows alone.
      if (op == 0 || joined.size() < 3) {
        // The counter makes each id new, and the suffix is picked between 20 and 1, so both kinds
        // of device take part in the ordering.
        const QString id = QString("p%1@%2").arg(next++).arg(pick(2) ? 20 : 1);
        page.addUserItem(user(id), false, false, QString());
        joined << id;
        left.erase(id);
        trail = "join " + id;
      } else if (op == 1) {
        // Anybody but the own user and the host may leave.
        const QString id = any;
        // The checks below expect the own user and the host to be present, so neither may leave.
        // Skipping the step also skips the checks, as no row has changed.
        if (id == "me" || id == room.hostId)
          continue;
        page.removeUserItem(user(id));
        joined.removeAll(id);
        left.insert(id);
        trail = "leave " + id;
      } else if (op == 2 || op == 3) {
        page.setUserHandState(any, op == 2);
        trail = QString("hand %1 %2").arg(any).arg(op == 2);
      } else if (op == 4 || op == 5) {
        page.updataCamera(any, op == 4);
        trail = QString("camera %1 %2").arg(any).arg(op == 4);
      } else {
        makeHost(any);
        trail = "host " + any;
      }
      // Placed after the operation so that a failing check below names the step that led to it.
      SCOPED_TRACE(trail.toStdString());

      const QList<CUserItem*> items = page.getUserItems();
      // Fatal, because the checks that follow index into the items by position.
      ASSERT_EQ(items.size(), joined.size());
      ASSERT_EQ(items[0]->getUserId(), "me");
      EXPECT_TRUE(items[0]->isSelf());
      // The first row without a fixed place: 1 when the own user is the host and one row fills
      // both roles, otherwise 2.
      int first = 1;
      if (room.hostId == "me") {
        EXPECT_TRUE(items[0]->isHost());
      } else {
        ASSERT_EQ(items[1]->getUserId(), room.hostId);
        EXPECT_TRUE(items[1]->isHost());
        first = 2;
      }
      // Compares each row with the one above it. With five rows and another user as host the pairs
      // are (2,3) and (3,4); if no pair falls in tier, the whole stretch is in order.
      for (int i = first + 1; i < items.size(); ++i) {
        ASSERT_LE(tier(items[i - 1]), tier(items[i]))
            << rowIds().join(",").toStdString() << " at " << i;
        EXPECT_FALSE(items[i]->isHost());
      }
      // Nobody is on the list of members still to come, so both figures are the joined count. A
      // single arg() replaces both %1 marks.
      EXPECT_EQ(countText(), QString::fromUtf8("（%1/%1）").arg(joined.size()));
      for (const QString& id : joined) {
        ASSERT_NE(page.getUserItem(id), nullptr);
        EXPECT_EQ(page.getUserItem(id)->getUserId(), id);
      }
      // An id that left must no longer be found, which would fail if the index by id kept an entry
      // after its row had gone.
      for (const QString& id : left)
        EXPECT_EQ(page.getUserItem(id), nullptr);
    }
  }
}

TEST_F(UserPageTest, AddPlacesSelfHostAndOthersAndLogsExplicitRows) {
  const QtLogCapture log;
  // An ordinary participant joins before the own user and the host, so their places must come from
  // the flags given to addUserItem and not from the order of the calls.
  page.addUserItem(user("a@20"), false, false, QString());
  page.addUserItem(user("me"), true, false, QString());
  page.addUserItem(user("h@1"), false, true, QString());
  page.addUserItem(user("b@20"), false, false, QString());
  EXPECT_EQ(rowIds(), QStringList({"me", "h@1", "a@20", "b@20"}));
  // None of the four calls named a row, and only a join with an explicit row writes this log line.
  EXPECT_EQ(log.count("is master:"), 0);
  // Row 2 is the first place below the own user and the host, so the newcomer goes above a@20,
  // although a join without a row goes to the end.
  page.addUserItem(user("c@21", "Cc"), false, false, QString(), 2);
  EXPECT_EQ(rowIds(), QStringList({"me", "h@1", "c@21", "a@20", "b@20"}));
  // The text is matched letter for letter, odd spacing included, so a change to the log line has
  // to be made here too.
  EXPECT_EQ(log.count("is master:false, is self :falseu, ser nameCc, index:2"), 1)
      << log.all().toStdString();
  EXPECT_EQ(page.joinedList()->item(0)->sizeHint(), QSize(0, 42));
  // A row placed explicitly also becomes the list's current row.
  EXPECT_EQ(page.joinedList()->currentRow(), 2);
}

TEST_F(UserPageTest, HandupInTheUserDataMarksTheRowCaseSensitively) {
  // The word counts wherever it stands in the user data, here between two other parts.
  CUserItem* up = page.addUserItem(user("a", "", "x;handup;y"), false, false, "");
  CUserItem* capital = page.addUserItem(user("b", "", "Handup"), false, false, "");
  EXPECT_TRUE(up->isHandupShown());
  EXPECT_FALSE(capital->isHandupShown());
}

TEST_F(UserPageTest, OwnRowStaysFirstAndANewHostGoesSecond) {
  page.addUserItem(user("me"), true, false, QString());
  page.addUserItem(user("h@20"), false, true, QString());
  page.addUserItem(user("a@20"), false, false, QString());
  page.addUserItem(user("b@1"), false, false, QString());
  // The rows joined with the host given as a flag, but later moves ask the room who the host is,
  // so it has to be set before the marks below.
  room.hostId = "h@20";
  for (const char* id : {"me", "a@20", "b@1"}) {
    page.setUserHandState(id, true);
    page.updataCamera(id, true);
  }
  EXPECT_EQ(rowIds()[0], "me");
  // The same account on another device is the same person.
  room.hostId = "b@20";
  page.updateItemStatus("b@20");
  // b@1 takes the second row although the host was named as b@20, because the part before the "@"
  // is compared. The former host has neither hand nor camera, so it drops below a@20, which has
  // both.
  EXPECT_EQ(rowIds(), QStringList({"me", "b@1", "a@20", "h@20"}));
  EXPECT_TRUE(page.getUserItem("b@1")->isHost());
  EXPECT_FALSE(page.getUserItem("h@20")->isHost());
}

TEST_F(UserPageTest, BecomingHostWithARaisedHandPutsItDown) {
  page.addUserItem(user("me"), true, false, QString());
  page.addUserItem(user("h"), false, true, QString());
  page.setUserHandState("me", true);
  ASSERT_TRUE(page.getUserItem("me")->isHandupShown());
  // Created after the hand went up, so it counts only what the host change itself emits.
  QSignalSpy putdown(&page, &CUserPageUi::sig_putdown);
  makeHost("me");
  EXPECT_FALSE(page.getUserItem("me")->isHandupShown());
  // Exactly one signal: the host change must put the hand down once, however many of its steps
  // touch the own row.
  EXPECT_EQ(putdown.count(), 1);
  EXPECT_EQ(rowIds(), QStringList({"me", "h"}));
  EXPECT_TRUE(page.getUserItem("me")->isHost());
}

TEST_F(UserPageTest, MovesAndUnknownIdsChangeNothingOutOfPlace) {
  page.addUserItem(user("me"), true, false, QString());
  page.addUserItem(user("a"), false, false, QString());
  page.addUserItem(user("b"), false, false, QString());
  page.getUserItem("b")->setAudioState(true);
  // The same row as source and target, then a source past the end. Both have to leave the list as
  // it is.
  page.moveUserItem(1, 1);
  page.moveUserItem(7, 0);
  page.moveUserItem(0, 2);  // the own row does not leave row 0
  EXPECT_EQ(rowIds(), QStringList({"me", "a", "b"}));
  page.moveUserItem(2, 1);
  EXPECT_EQ(rowIds(), QStringList({"me", "b", "a"}));
  // The microphone state set before the move has to travel with the row.
  EXPECT_TRUE(page.getUserItem("b")->isAudioOn());
  // None of the three calls may add, rename or move a row for an id that is not in the list.
  page.updataCamera("nobody", true);
  page.updateUserName(user("nobody", "X"));
  page.removeUserItem(user("nobody"));
  EXPECT_EQ(rowIds(), QStringList({"me", "b", "a"}));
  // getUserItem compares whole ids, so "b@20" does not find the row "b". updateUserName on the
  // next lines compares accounts and does find it.
  EXPECT_EQ(page.getUserItem("b@20"), nullptr);
  page.updateUserName(user("b@20", "Bee"));
  // The record is replaced whole, its device suffix too.
  ASSERT_NE(page.getUserItem("b@20"), nullptr);
  EXPECT_TRUE(page.getUserItem("b@20")->nameText().contains("Bee"));
}

// A move takes the row itself to its place: the same item widget, shown in
// the row it went to, with what it showed before (name, sharing line, level
// picture, marks), and the log line an explicit row writes.
TEST_F(UserPageTest, MovesKeepTheRowsItemAndWhatItShows) {
  // One move and the order it must give. Each step starts from the order the previous one left, so
  // the steps cannot be rearranged freely.
  struct Step {
    int from, to;
    QStringList order;
  };
  // The target counts rows as they stand after the move: 4 to 2 puts c right below the host, and 2
  // to 4 puts it back at the end. A target past the end, such as 9 with five rows, means the last
  // row.
  const Step steps[] = {
      {4, 2, {"me", "h", "c", "a", "b"}},
      {2, 4, {"me", "h", "a", "b", "c"}},
      {2, 9, {"me", "h", "b", "c", "a"}},
      {4, 2, {"me", "h", "a", "b", "c"}},
      {1, 3, {"me", "h", "a", "b", "c"}},  // the host's row stays second
  };
  // Shown before the rows join, so their widgets sit on the list's view and have a geometry to
  // compare.
  page.resize(300, 400);
  page.show();
  page.addUserItem(user("me"), true, false, QString());
  page.addUserItem(user("h", "Hank"), false, true, QString());
  for (const char* id : {"a", "b", "c"})
    page.addUserItem(user(id, QString("Name %1").arg(id)), false, false,
                     QString());
  CUserItem* c = page.getUserItem("c");
  // The marks are set on the item itself, not through the page, so the list does not reorder. A
  // move goes where it is told and does not sort by the marks.
  c->setSharing(true);
  c->showHandup(true);
  c->setVideoState(true);
  // Only the pixmap's cache key is compared later, so its content does not matter. Copies of one
  // pixmap share the key; a picture loaded anew would have another.
  const QPixmap level(3, 3);
  c->setAudioPixmap(level);
  const QString hostName = page.getUserItem("h")->nameText();
  ASSERT_TRUE(hostName.startsWith("Hank ("));
  // A QPointer turns null when its object is deleted, so a move that made a new item in place of
  // the old one is noticed.
  QHash<QString, QPointer<CUserItem>> kept;
  for (CUserItem* item : page.getUserItems())
    kept[item->getUserId()] = item;

  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.from << " -> " << step.to);
    const QString moved = rowIds()[step.from];
    const QtLogCapture log;
    page.moveUserItem(step.from, step.to);
    // processEvents does not reliably carry out deleteLater, so the pending deletions are
    // delivered explicitly. Only then does a null pointer below tell that an item was thrown away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(rowIds(), step.order);
    QListWidget* list = page.joinedList();
    for (int row = 0; row < list->count(); ++row) {
      const QString id = step.order[row];
      ASSERT_FALSE(kept[id].isNull()) << id.toStdString();
      // The list must show the very widget that was there before the move, not merely one with the
      // same id.
      QWidget* shown = list->itemWidget(list->item(row));
      EXPECT_EQ(shown, kept[id].data()) << id.toStdString();
      // Drawn in the row it sits in.
      EXPECT_EQ(shown->geometry().top(), list->visualItemRect(list->item(row)).top());
      EXPECT_EQ(page.getUserItem(id), kept[id].data());
    }
    EXPECT_EQ(kept["h"]->nameText(), hostName);
    EXPECT_EQ(kept["c"]->nameText(), "Name c");
    EXPECT_EQ(kept["c"]->findChild<QLabel*>("label_share")->text(),
              QString::fromUtf8("正在共享屏幕"));
    EXPECT_TRUE(kept["c"]->isHandupShown());
    EXPECT_TRUE(kept["c"]->isVideoOn());
    EXPECT_EQ(kept["c"]
                  ->findChild<QLabel*>("label_audio")
                  ->pixmap(Qt::ReturnByValue)
                  .cacheKey(),
              level.cacheKey());
    EXPECT_EQ(countText(), QString::fromUtf8("（5/5）"));
    // The step from row 1 asks the host's row to move, which it does not, so there is no new
    // current row and no log line to look for.
    if (step.from != 1) {
      EXPECT_EQ(list->currentRow(), step.order.indexOf(moved));
      // The log holds the row that was asked for, not the one reached: the step from 2 to 9 logs
      // index:9 although the row ends up at 4.
      EXPECT_EQ(log.count("index:" + QString::number(step.to)), 1)
          << log.all().toStdString();
    }
  }
}

// Rows that come, move, change and go while the page is hidden stand in
// their places once it shows: each row shows its own widget, drawn in its
// row, with its name, marks and level; a row that went leaves nothing
// behind; and the lists are read the same way before the first show.
TEST_F(UserPageTest, RowsMadeWhileHiddenShowInTheirPlacesWithWhatTheyHold) {
  // The lists as the page holds them, not through the page's accessors.
  QListWidget* joined = page.findChild<QListWidget*>("listWidget");
  QListWidget* will = page.findChild<QListWidget*>("listWidget_will");
  ASSERT_NE(joined, nullptr);
  ASSERT_NE(will, nullptr);
  room.hostId = "h";
  // Joins first and leaves before the page shows, so that a widget which waited and then went can
  // be checked for remains.
  page.addUserItem(user("a", "Name a"), false, false, QString());
  page.addUserItem(user("me", "Mine"), true, false, QString());
  page.addUserItem(user("h", "Hank"), false, true, QString());
  for (const char* id : {"b", "c", "d"})
    page.addUserItem(user(id, QString("Name %1").arg(id)), false, false,
                     QString());
  page.addWillUserItem(user("w1"), false, false, QString());
  page.addWillUserItem(user("w2"), false, false, QString());
  QPointer<CUserItem> gone = page.getUserItem("a");
  page.removeUserItem(user("a"));
  page.removeWillUserItem(user("w1"));
  // Makes the expected order me, h, d, c, b. The hand lifts d above the unmarked rows; the camera
  // then lifts c, which has the same tier as d and goes below it.
  page.setUserHandState("d", true);
  page.updataCamera("c", true);
  page.updateUserName(user("b", "Bee"));
  QHash<QString, int> levels{{"b", 7}};
  page.setAudioLevels(levels);
  // Asking for the item sets the level picture kept aside for a row off screen. The key noted here
  // must still be the one shown after the page appears.
  const qint64 bLevel = page.getUserItem("b")
                            ->findChild<QLabel*>("label_audio")
                            ->pixmap(Qt::ReturnByValue)
                            .cacheKey();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
  const QStringList order = {"me", "h", "d", "c", "b"};
  ASSERT_EQ(rowIds(), order);

  // Compares the rows on screen with the expected ids in both lists. The events run first, so that
  // positions are read after the layout is done.
  const auto checkShown = [&](const QStringList& ids) {
    QCoreApplication::processEvents();
    ASSERT_EQ(joined->count(), ids.size());
    for (int row = 0; row < joined->count(); ++row) {
      SCOPED_TRACE(ids[row].toStdString());
      // Gives null when the row has no widget yet, which is how a row that was never placed would
      // be caught.
      auto* shown = qobject_cast<CUserItem*>(joined->itemWidget(joined->item(row)));
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown, page.getUserItem(ids[row]));
      EXPECT_TRUE(shown->isVisible());
      EXPECT_EQ(shown->geometry().top(),
                joined->visualItemRect(joined->item(row)).top());
    }
    ASSERT_EQ(will->count(), 1);
    auto* member = qobject_cast<CUserItem*>(will->itemWidget(will->item(0)));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->getUserId(), "w2");
    EXPECT_TRUE(member->isVisible());
    // Nothing else of the rows on screen (a widget left off the view would
    // show in the view's corner).
    int visible = 0;
    for (CUserItem* item : page.findChildren<CUserItem*>())
      visible += item->isVisible() ? 1 : 0;
    // The joined rows plus the one member still to come, w2.
    EXPECT_EQ(visible, ids.size() + 1);
  };
  page.resize(300, 480);
  page.show();
  checkShown(order);
  EXPECT_TRUE(page.getUserItem("d")->isHandupShown());
  EXPECT_TRUE(page.getUserItem("c")->isVideoOn());
  EXPECT_TRUE(page.getUserItem("b")->nameText().contains("Bee"));
  EXPECT_TRUE(page.getUserItem("h")->nameText().startsWith("Hank ("));
  EXPECT_EQ(page.getUserItem("b")
                ->findChild<QLabel*>("label_audio")
                ->pixmap(Qt::ReturnByValue)
                .cacheKey(),
            bLevel);

  // Hidden again: a row that comes then waits as well, and shows in its
  // place with the next show.
  page.hide();
  // Joins with an explicit row while the page is hidden for a second time. The later rows d, c and
  // b have to shift down although nothing is on screen.
  page.addUserItem(user("e", "Name e"), false, false, QString(), 2);
  page.show();
  checkShown({"me", "h", "e", "d", "c", "b"});
  // Six joined and one still to come make seven.
  EXPECT_EQ(countText(), QString::fromUtf8("（6/7）"));
}

// The program's style sheet dresses every row that shows: those that
// waited for a hidden page and one that came while it was on screen.
TEST_F(UserPageTest, RowsThatWaitedWhileHiddenWearTheStyleSheetOnceShown) {
  // The style sheet belongs to the whole application, so it is taken back in a destructor, which
  // also runs when a fatal assertion ends the test early. Otherwise later tests would run with it.
  struct SheetGuard {
    SheetGuard() {
      qApp->setStyleSheet("QLabel#label_name { color: rgb(1, 2, 3); }");
    }
    ~SheetGuard() { qApp->setStyleSheet(QString()); }
  } sheet;
  page.addUserItem(user("me", "Mine"), true, false, QString());
  page.addUserItem(user("a", "Ann"), false, false, QString());
  page.addWillUserItem(user("w"), false, false, QString());
  // The queued work of the event loop runs before the page shows.
  QCoreApplication::processEvents();
  page.resize(300, 480);
  page.show();
  // Joins while the page is on screen and so goes straight onto the view, unlike the three rows
  // that waited.
  page.addUserItem(user("b", "Bob"), false, false, QString());
  QCoreApplication::processEvents();
  QList<CUserItem*> rows = page.getUserItems();
  QListWidget* will = page.findChild<QListWidget*>("listWidget_will");
  rows << qobject_cast<CUserItem*>(will->itemWidget(will->item(0)));
  ASSERT_EQ(rows.size(), 4);
  for (CUserItem* row : rows) {
    ASSERT_NE(row, nullptr);
    SCOPED_TRACE(row->getUserId().toStdString());
    EXPECT_TRUE(row->isVisible());
    // A colour rule in a style sheet reaches a label through its palette, so the palette tells
    // whether the sheet was applied to the row.
    EXPECT_EQ(row->findChild<QLabel*>("label_name")
                  ->palette()
                  .color(QPalette::WindowText),
              QColor(1, 2, 3));
  }
}

// What a screen reader (and the accessibility bus) reads of each row of
// the joined list: the row's widget is not among the list's children.
TEST_F(UserPageTest, AssistiveToolsReadEachRowsNameWithItsHostMark) {
  page.addUserItem(user("me", "Me"), true, false, QString());
  page.addUserItem(user("h@20", "Hal"), false, true, QString());
  page.addUserItem(user("a@20", "Ann"), false, false, QString());
  // The rows' texts, as the list's cells hand them to the bridge.
  const auto read = [this] {
    QStringList names;
    for (int i = 0; i < page.joinedList()->count(); ++i)
      names << page.joinedList()->item(i)->data(Qt::AccessibleTextRole).toString();
    return names;
  };
  const auto shown = [this] {
    QStringList names;
    for (CUserItem* item : page.getUserItems())
      names << item->nameText();
    return names;
  };
  EXPECT_EQ(read(), shown());
  EXPECT_EQ(read().size(), 3);
  // The cells' names are those texts (before any change: without an
  // active bridge the list's interface does not follow the rows).
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.joinedList());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->childCount(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(list->child(i)->text(QAccessible::Name), read()[i]);
  EXPECT_NE(read()[1], "Hal");  // the host mark
  EXPECT_EQ(read()[2], "Ann");

  makeHost("a@20");
  EXPECT_EQ(read(), shown());
  // filter() keeps the entries that contain the text. The former host must be back to the plain
  // "Hal", while Ann's entry now carries more than her name.
  EXPECT_EQ(read().filter("Hal"), QStringList{"Hal"});
  EXPECT_NE(read().filter("Ann"), QStringList{"Ann"});

  page.updateUserName(user("a@20", "Anna"));
  EXPECT_EQ(read(), shown());
  EXPECT_EQ(read().filter("Anna").size(), 1);
}

TEST_F(UserPageTest, CountCoversBothListsAndRemovesMatchWholeIds) {
  for (const char* id : {"me", "a", "b"})
    page.addUserItem(user(id), QString(id) == "me", false, QString());
  page.addWillUserItem(user("c@1"), false, false, QString());
  page.addWillUserItem(user("w"), false, false, QString());
  // Three joined and two still to come: the second figure is the sum of both lists.
  EXPECT_EQ(countText(), QString::fromUtf8("（3/5）"));
  // The join of "acc@1" is not the member "c@1".
  page.removeWillUserItem(user("acc@1"));
  EXPECT_EQ(page.willList()->count(), 2);
  page.removeWillUserItem(user("c@1"));
  EXPECT_EQ(page.willList()->count(), 1);
  EXPECT_EQ(countText(), QString::fromUtf8("（3/4）"));
  // Clears the joined list only; the member "w" stays, hence 0/1.
  page.clearUserItems();
  EXPECT_EQ(countText(), QString::fromUtf8("（0/1）"));
  // The arguments are total, then joined, while the label shows them the other way round: (9, 4)
  // reads 4/9.
  page.updateUserCount(9, 4);
  EXPECT_EQ(countText(), QString::fromUtf8("（4/9）"));
}

TEST_F(UserPageTest, SearchHidesAndShowsRows) {
  page.addUserItem(user("me", "Mine"), true, false, QString());
  page.addUserItem(user("a", "Alice"), false, false, QString());
  page.addUserItem(user("b", "Bob"), false, false, QString());
  // Relies on row n of the list and entry n of getUserItems being the same participant.
  auto hidden = [this] {
    QStringList ids;
    for (int row = 0; row < page.joinedList()->count(); ++row) {
      if (page.joinedList()->item(row)->isHidden())
        ids << page.getUserItems()[row]->getUserId();
    }
    return ids;
  };
  page.slot_searchUser();
  EXPECT_TRUE(page.isSearchVisible());
  // Matches inside the name: "Alice" contains "li". The own row gets no exception and is hidden
  // like Bob's.
  page.setSearchKey("li");
  EXPECT_EQ(hidden(), QStringList({"me", "b"}));
  page.setSearchKey("LI");  // case-sensitive
  EXPECT_EQ(hidden(), QStringList({"me", "a", "b"}));
  page.setSearchKey("Bo");
  // The key stays in force for later joins: "Carol" does not contain "Bo" and is hidden on
  // arrival, "Bonnie" does and is shown.
  page.addUserItem(user("c", "Carol"), false, false, QString());
  page.addUserItem(user("d", "Bonnie"), false, false, QString());
  EXPECT_EQ(hidden(), QStringList({"me", "a", "c"}));
  // Leaving the search also clears the key, so that the hidden rows return and the next join is
  // not filtered.
  page.slot_quitSearch();
  EXPECT_FALSE(page.isSearchVisible());
  EXPECT_EQ(page.searchKey(), "");
  EXPECT_EQ(hidden(), QStringList());
}

TEST_F(UserPageTest, AudioLevelPicksTheIconOfItsStep) {
  ASSERT_NO_FATAL_FAILURE(writeLevelPictures());
  CUserItem* item = page.addUserItem(user("a"), false, false, QString());
  auto* mic = item->findChild<QLabel*>("label_audio");
  ASSERT_NE(mic, nullptr);
  auto red = [mic] {
    return qRed(mic->pixmap(Qt::ReturnByValue).toImage().pixel(0, 0));
  };
  struct Case {
    int value;
    bool changes;
    int red;
  };
  // The picture number is half the level, rounded down: 9 gives a4 (red 200), 5 gives a2 (100) and
  // 1 gives a0 (0). -1 and 10 are outside the range, so the red of the case before them stays.
  const Case cases[] = {{0, true, 0},    {9, true, 200}, {-1, false, 200},
                        {1, true, 0},    {10, false, 0}, {5, true, 100},
                        {6, true, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CUserItem* result = page.updateUserAudioLeve("a", c.value);
    // The call hands back the item when it set a picture and null when it left the row alone.
    EXPECT_EQ(result != nullptr, c.changes);
    EXPECT_EQ(red(), c.red);
  }
  EXPECT_EQ(page.updateUserAudioLeve("nobody", 3), nullptr);
  page.updateMicphone("a", false);
  EXPECT_FALSE(item->isAudioOn());
  // The closed microphone replaces the level picture in the same label.
  EXPECT_EQ(argb(mic->pixmap(Qt::ReturnByValue).toImage()),
            argbFile(icons.path("bt_audio_close.png")));
  // A file that is not there leaves the label without a picture instead of keeping the old one.
  page.setAudioIcon(item, icons.path("missing.png"));
  EXPECT_TRUE(mic->pixmap(Qt::ReturnByValue).isNull());
  // A null item is accepted; the call only has to return.
  page.setAudioIcon(nullptr, icons.path("bt_audio_open.png"));
}

// The rows are found through an index by id: after renames, an id that
// joined twice, leaves and a clear it must answer as a walk over the rows
// would (the first row of an id; a level report reaches every row of it).
TEST_F(UserPageTest, LookupsByIdAgreeWithTheRowsThroughRenamesTwinsAndClears) {
  ASSERT_NO_FATAL_FAILURE(writeLevelPictures());
  auto red = [](CUserItem* item) {
    return qRed(item->findChild<QLabel*>("label_audio")
                    ->pixmap(Qt::ReturnByValue)
                    .toImage()
                    .pixel(0, 0));
  };
  auto rowsOf = [this](const QString& id) {
    QList<CUserItem*> rows;
    for (CUserItem* item : page.getUserItems()) {
      if (item->getUserId() == id)
        rows << item;
    }
    return rows;
  };
  // "gone" never joins, and "b@1" exists only after the rename, so each round also looks up ids
  // that have no row.
  const QStringList ids = {"a@20", "b@20", "b@1", "c@20", "gone"};
  // Compares the page's lookups with a plain walk over the rows. It also gives each row of these
  // ids level 1, which resets their pictures to red 0 for the checks that follow.
  auto agree = [&](const char* after) {
    SCOPED_TRACE(after);
    for (const QString& id : ids) {
      const QList<CUserItem*> rows = rowsOf(id);
      // value(0) gives null on an empty list, which is what getUserItem returns for an unknown id.
      EXPECT_EQ(page.getUserItem(id), rows.value(0)) << id.toStdString();
      // The level goes to each row of the id, and the last one set is returned. For an id that
      // joined twice this is therefore the second row, while getUserItem gives the first.
      EXPECT_EQ(page.updateUserAudioLeve(id, 1),
                rows.isEmpty() ? nullptr : rows.last())
          << id.toStdString();
    }
  };

  page.addUserItem(user("a@20"), false, false, QString());
  page.addUserItem(user("b@20"), false, false, QString());
  page.addUserItem(user("a@20"), false, false, QString());
  page.addUserItem(user("c@20"), false, false, QString());
  agree("joins, a@20 twice");
  ASSERT_EQ(rowsOf("a@20").size(), 2);

  // One report: every row of a listed id, levels outside 1-9 and unknown
  // ids left out.
  page.setAudioLevels({{"a@20", 9}, {"b@20", 0}, {"c@20", 10}, {"x@20", 5}});
  for (CUserItem* twin : rowsOf("a@20"))
    EXPECT_EQ(red(twin), 200);
  EXPECT_EQ(red(rowsOf("b@20")[0]), 0);
  // Still the red 0 that the last comparison left, since level 10 is not applied.
  EXPECT_EQ(red(rowsOf("c@20")[0]), 0);
  page.setAudioLevels({{"b@20", 5}, {"c@20", 3}});
  EXPECT_EQ(red(rowsOf("b@20")[0]), 100);
  EXPECT_EQ(red(rowsOf("c@20")[0]), 50);

  page.removeUserItem(user("a@20"));
  agree("the first a@20 left");
  // Removing an id that joined twice takes only its first row; the twin stays and must still be
  // found.
  ASSERT_EQ(rowsOf("a@20").size(), 1);

  // A rename matched by account gives the row the record's id.
  page.updateUserName(user("b@1", "Bee"));
  agree("b@20 renamed as b@1");
  ASSERT_EQ(rowsOf("b@1").size(), 1);

  page.setUserHandState("c@20", true);
  page.updataCamera("b@1", true);
  agree("rows moved");

  page.clearUserItems();
  agree("cleared");
  page.addUserItem(user("c@20"), false, false, QString());
  agree("c@20 back");
}

// Level reports after each change of the rows: every row of a named id
// shows the level's picture (twins that joined later and a renamed row
// too), and no other row changes.
TEST_F(UserPageTest, LevelReportsReachEveryRowOfTheirIdAfterEachChange) {
  ASSERT_NO_FATAL_FAILURE(writeLevelPictures());
  auto red = [](CUserItem* item) {
    // -1 stands for a label without a picture and cannot be mistaken for a red of 0.
    const QPixmap shown =
        item->findChild<QLabel*>("label_audio")->pixmap(Qt::ReturnByValue);
    return shown.isNull() ? -1 : qRed(shown.toImage().pixel(0, 0));
  };
  auto reds = [&] {
    QStringList all;
    for (CUserItem* item : page.getUserItems())
      all << QString("%1=%2").arg(item->getUserId()).arg(red(item));
    return all.join(' ').toStdString();
  };
  // A change of the rows, the report that follows it, and what each row must then show, as id=red
  // in row order. The steps build on one another.
  struct Step {
    const char* change;
    QHash<QString, int> report;
    const char* after;
  };
  // Levels 2 and 3 share a picture (red 50), 5 is red 100, 9 is red 200.
  const Step steps[] = {
      {"", {{"a@20", 5}, {"b@20", 9}}, "a@20=100 b@20=200"},
      {"twin a@20", {{"a@20", 9}}, "a@20=200 b@20=200 a@20=200"},
      {"join c@20", {{"c@20", 2}, {"a@20", 5}}, "a@20=100 b@20=200 a@20=100 c@20=50"},
      {"leave b@20", {{"b@20", 5}, {"c@20", 9}}, "a@20=100 a@20=100 c@20=200"},
      {"rename c as c@1", {{"c@20", 5}, {"c@1", 3}}, "a@20=100 a@20=100 c@1=50"},
      {"twin a@20", {{"a@20", 2}}, "a@20=50 a@20=50 c@1=50 a@20=50"},
      {"clear and rejoin a@20", {{"a@20", 9}, {"x@20", 9}}, "a@20=200"},
  };
  page.addUserItem(user("a@20"), false, false, QString());
  page.addUserItem(user("b@20"), false, false, QString());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    const QString change = step.change;
    if (change == "twin a@20") {
      page.addUserItem(user("a@20"), false, false, QString());
    } else if (change == "join c@20") {
      page.addUserItem(user("c@20"), false, false, QString());
    } else if (change == "leave b@20") {
      page.removeUserItem(user("b@20"));
      // Carries out the deletion of the removed item now, so the next report meets an index whose
      // item is really gone and not just due to go.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else if (change == "rename c as c@1") {
      page.updateUserName(user("c@1", "Cee"));
    } else if (change == "clear and rejoin a@20") {
      page.clearUserItems();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      page.addUserItem(user("a@20"), false, false, QString());
    }
    page.setAudioLevels(step.report);
    EXPECT_EQ(reds(), std::string(step.after));
  }
}

// A list not on screen yet keeps the level pictures of its rows aside:
// once it shows, or a row is handed out, every row shows what the same
// calls give a list on screen from the start, whatever came between the
// reports (a microphone's state, leaves and joins, renames, moves).
TEST_F(UserPageTest, RowsOfAListNotYetShownShowWhatTheSameCallsGiveAShownOne) {
  ASSERT_NO_FATAL_FAILURE(writeLevelPictures());
  using Step = std::function<void(CUserPageUi&)>;
  // b's item as each list handed it out at the join.
  std::map<const CUserPageUi*, QPointer<CUserItem>> heldB;
  // Makes a step from a report. The report is captured by value because the step runs many times,
  // long after the argument has gone.
  const auto levels = [](QHash<QString, int> report) -> Step {
    return [report](CUserPageUi& p) { p.setAudioLevels(report); };
  };
  // A script run alike on each list. It mixes level reports with calls that write the same label
  // or replace the row, since those are the points where a picture kept aside could be lost,
  // outlive its row or come back too late.
  const std::vector<Step> steps = {
      [&heldB](CUserPageUi& p) {
        for (const char* id : {"a@20", "b@20", "c@20", "d@20"}) {
          CUserItem* item = p.addUserItem(user(id), false, false, QString());
          if (QString(id) == "b@20")
            heldB[&p] = item;
        }
      },
      levels({{"a@20", 9}, {"b@20", 5}, {"d@20", 9}}),
      levels({{"a@20", 3}}),
      // A microphone's state after a report wins over the kept level.
      [](CUserPageUi& p) { p.updateMicphone("b@20", true); },
      levels({{"c@20", 9}}),
      [](CUserPageUi& p) {
        // The row that rejoins is a new item and must not inherit level 9, which was reported for
        // the one that left.
        p.removeUserItem(user("c@20"));
        p.addUserItem(user("c@20"), false, false, QString());
      },
      levels({{"c@20", 5}, {"a@20", 9}}),
      [](CUserPageUi& p) { p.updateAllMicphone(false); },
      levels({{"b@20", 9}}),
      [](CUserPageUi& p) { p.updateUserName(user("a@1", "Ay")); },
      levels({{"a@1", 5}, {"a@20", 9}}),
      [](CUserPageUi& p) { p.setUserHandState("d@20", true); },
      levels({{"d@20", 3}}),
      // A join after the last report of a row: the kept level stays.
      [](CUserPageUi& p) { p.addUserItem(user("e@20"), false, false, QString()); },
      levels({{"b@20", 3}}),
      // Through the item handed out at the join, after the report.
      [&heldB](CUserPageUi& p) { p.setAudioIcon(heldB[&p], QString()); },
  };
  // What each row of |list| shows: its id and its microphone label's
  // picture, read from the rows' widgets on the view.
  const auto shownRows = [](CUserPageUi& list) {
    std::vector<std::pair<QString, QImage>> rows;
    // Read from the view and not through getUserItem, which would itself set a kept picture and so
    // hide a row that showed without it.
    QListWidget* view = list.joinedList();
    for (int row = 0; row < view->count(); ++row) {
      auto* item = qobject_cast<CUserItem*>(view->itemWidget(view->item(row)));
      if (!item) {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and the row skipped.
        ADD_FAILURE() << "row " << row << " has no widget";
        continue;
      }
      rows.emplace_back(item->getUserId(),
                        item->findChild<QLabel*>("label_audio")
                            ->pixmap(Qt::ReturnByValue)
                            .toImage());
    }
    return rows;
  };
  // The list on screen throughout, and the lists shown after every step
  // or handed their rows out: the same pictures.
  for (size_t shownAfter = 0; shownAfter <= steps.size(); ++shownAfter) {
    SCOPED_TRACE(shownAfter);
    // Each round needs new pages, since a page that was once shown no longer tests the first show.
    CUserPageUi onScreen;
    onScreen.setRoomWindow(&room);
    onScreen.show();
    CUserPageUi later;
    later.setRoomWindow(&room);
    CUserPageUi askedFor;
    askedFor.setRoomWindow(&room);
    for (size_t i = 0; i < steps.size(); ++i) {
      if (i == shownAfter)
        later.show();
      for (CUserPageUi* list : {&onScreen, &later, &askedFor})
        steps[i](*list);
    }
    ASSERT_FALSE(askedFor.isVisible());
    // Handed out one by one, the rows of a list never shown.
    std::vector<std::pair<QString, QImage>> handedOut;
    // Takes the ids from the list on screen and asks the hidden one for each item, which is the
    // moment a kept picture has to be set.
    for (const auto& row : shownRows(onScreen)) {
      CUserItem* item = askedFor.getUserItem(row.first);
      ASSERT_NE(item, nullptr) << row.first.toStdString();
      handedOut.emplace_back(row.first, item->findChild<QLabel*>("label_audio")
                                            ->pixmap(Qt::ReturnByValue)
                                            .toImage());
    }
    later.show();
    const auto expected = shownRows(onScreen);
    // Guards against a comparison of empty lists: a, b, c, d and e must all be there.
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(shownRows(later), expected);
    EXPECT_EQ(handedOut, expected);
    EXPECT_EQ(shownRows(askedFor), expected);
  }
}

TEST_F(UserPageTest, PlatformTextFromTheDeviceKindOrTheIdsCode) {
  struct Case {
    const char* id;
    const char* extra;
    QString label;
  };
  // A device kind, when given, decides alone and is case-sensitive: "win" gives pc although the id
  // ends in 7, and "Win" counts as another device. Without one the number after the first "@"
  // decides: 1 android, 2 ios, 20 pc, 21 web, anything else no label. In "a@21@3" the 21 counts.
  const Case cases[] = {
      {"a@7", "win", "pc"},        {"a", "web", "web"},
      {"a", "android", "android"}, {"a", "ios", "ios"},
      {"a", "Win", QString::fromUtf8("其它设备")},
      {"a", "mac", QString::fromUtf8("其它设备")},
      {"a@1", "", "android"},      {"a@2", "", "ios"},
      {"a@20", "", "pc"},          {"a@21", "", "web"},
      {"a@7", "", ""},             {"a", "", ""},
      {"a@x", "", ""},             {"a@21@3", "", "web"},
      {"a@", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + std::string("/") + c.extra);
    EXPECT_EQ(CUserPageUi::getPlatformText(user(c.id, "n", "", c.extra)),
              c.label);
  }
}

TEST_F(UserPageTest, MoreMenuByRoleAndFullScreen) {
  struct Case {
    bool host, fullScreen, combined;
    QStringList shown;
  };
  const QString merge = "combin=" + roomText("nyx3.meeting.merge_window");
  const QString split = "combin=" + roomText("nyx3.meeting.split_window");
  const QString all = QString::fromUtf8("putdownAll=放下所有手");
  // The merge or split entry goes away in full screen, and its text follows the combined state.
  // Only the host gets the entry that puts all hands down, so a participant in full screen has an
  // empty menu.
  const Case cases[] = {
      {false, false, false, {merge}},
      {true, false, false, {merge, all}},
      {true, false, true, {split, all}},
      {true, true, false, {all}},
      {false, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.host << c.fullScreen << c.combined);
    room.host = c.host;
    room.fullScreen = c.fullScreen;
    page.setCombined(c.combined);
    page.slot_more();
    EXPECT_EQ(shownActions, c.shown);
    EXPECT_EQ(page.findChild<QAction*>("combin")->isChecked(), c.combined);
  }
  // The menu runs once per case, also when it has no visible entry.
  EXPECT_EQ(menuRuns, 5);
  QSignalSpy combine(&page, &CUserPageUi::sig_combineToMainWnd);
  QSignalSpy putdownAll(&page, &CUserPageUi::sig_putdownAll);
  page.findChild<QAction*>("combin")->trigger();
  page.findChild<QAction*>("putdownAll")->trigger();
  ASSERT_EQ(combine.count(), 1);
  EXPECT_EQ(putdownAll.count(), 1);
}

TEST_F(UserPageTest, MuteAllPairShowsOnlyForAHostUnmuting) {
  page.addUserItem(user("me"), true, false, QString());
  page.addUserItem(user("h"), false, true, QString());
  // Tells the page which row is the host's, so that the calls for all microphones can leave it
  // out.
  page.setMasterUid("h");
  page.getUserItem("h")->setAudioState(true);
  struct Case {
    bool ison, ismaster, shown;
  };
  // The two buttons appear only when both flags are true. The own microphone follows the first
  // flag in all four cases.
  const Case cases[] = {{true, false, false}, {false, true, false},
                        {true, true, true},   {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ison << c.ismaster);
    page.updateAllMicphone(c.ison, c.ismaster);
    // isHidden tells whether the button itself was hidden. isVisible would be false throughout, as
    // the page is not on screen.
    EXPECT_EQ(!child("pushButton_muteall")->isHidden(), c.shown);
    EXPECT_EQ(!child("pushButton_unmuteall")->isHidden(), c.shown);
    EXPECT_EQ(page.getUserItem("me")->isAudioOn(), c.ison);
    EXPECT_TRUE(page.getUserItem("h")->isAudioOn());  // the host's own
  }
  QSignalSpy mute(&page, &CUserPageUi::sig_muteAllclicked);
  // The last case left both buttons hidden, but click() only needs them enabled.
  static_cast<QPushButton*>(child("pushButton_muteall"))->click();
  static_cast<QPushButton*>(child("pushButton_unmuteall"))->click();
  ASSERT_EQ(mute.count(), 2);
  // The signal carries whether the microphones should be on: false from mute all, true from unmute
  // all.
  EXPECT_FALSE(mute[0][0].toBool());
  EXPECT_TRUE(mute[1][0].toBool());
}

TEST_F(UserPageTest, ForbiddenStateHidesBothCameraBanButtons) {
  for (bool forbidden : {false, true}) {
    for (bool master : {false, true}) {
      // Both buttons start hidden, so they are shown first; otherwise a call that did nothing
      // would pass.
      child("pushButton_forbidden_cams")->show();
      child("pushButton_unforbidden_cams")->show();
      page.updateForbiddenState(forbidden, master);
      EXPECT_TRUE(child("pushButton_forbidden_cams")->isHidden());
      EXPECT_TRUE(child("pushButton_unforbidden_cams")->isHidden());
    }
  }
}

TEST_F(UserPageTest, OwnHandAsHostIsInert) {
  page.addUserItem(user("me"), true, false, QString());
  QSignalSpy handup(&page, &CUserPageUi::sig_handup);
  QSignalSpy putdown(&page, &CUserPageUi::sig_putdown);
  room.host = true;
  // Shown first so that hiding it by mistake would be noticed.
  child("pushButton_handup")->show();
  page.slot_handup();
  page.slot_putdown();
  EXPECT_EQ(handup.count() + putdown.count(), 0);
  EXPECT_FALSE(page.getUserItem("me")->isHandupShown());
  EXPECT_FALSE(child("pushButton_handup")->isHidden());

  room.host = false;
  // The same call from a participant who is not the host raises the hand, emits once and hides the
  // button.
  page.slot_handup();
  EXPECT_EQ(handup.count(), 1);
  EXPECT_TRUE(page.getUserItem("me")->isHandupShown());
  EXPECT_TRUE(child("pushButton_handup")->isHidden());
  page.slot_putdown();
  EXPECT_EQ(putdown.count(), 1);
  EXPECT_FALSE(page.getUserItem("me")->isHandupShown());
}

TEST_F(UserPageTest, StartStateTitleAndClose) {
  EXPECT_TRUE(page.isHidden());
  EXPECT_EQ(page.windowTitle(), QString::fromUtf8("参会人"));
  page.setPageTitle("other");
  // The window keeps its own title; setPageTitle does not change it.
  EXPECT_EQ(page.windowTitle(), QString::fromUtf8("参会人"));
  EXPECT_TRUE(page.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(page.maximumSize(), QSize(353, 520));
  // These stay hidden until a role, a notice or a search brings them up, so a new form shows none
  // of them.
  for (const char* name :
       {"pushButton_muteall", "pushButton_unmuteall", "pushButton_putdown",
        "pushButton_handup", "toolButton_more", "pushButton_forbidden_cams",
        "pushButton_unforbidden_cams", "pushButton_search_user",
        "pushButton_search_user2", "widget_search"})
    EXPECT_TRUE(child(name)->isHidden()) << name;
  EXPECT_EQ(page.findChild<QLineEdit*>("lineEdit_searchKey")->placeholderText(),
            QString::fromUtf8("请输入想要搜索的名字"));
  QSignalSpy closed(&page, &CUserPageUi::sig_close_userpage);
  page.show();
  static_cast<QPushButton*>(child("main_close"))->click();
  // The close button both tells the owner, once, and hides the page itself.
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(page.isHidden());
}

TEST_F(UserPageTest, RowMenuReachesTheRoomWindowUntilTheRowGoes) {
  CUserItem* item = page.addUserItem(user("a"), false, false, QString());
  // The signals take the id by non-const reference, so a named string is needed.
  QString id = "a";
  Q_EMIT item->sig_userItemMenu(id);
  // The row's menu request goes to the room window, whereas the rename request below is passed on
  // as the page's own signal.
  EXPECT_EQ(room.calls, QStringList({"slot_userItemMenu(a)"}));
  QSignalSpy rename(&page, &CUserPageUi::sig_renameUser);
  Q_EMIT item->sig_renameUser(id);
  EXPECT_EQ(rename.count(), 1);
  page.removeUserItem(user("a"));
  EXPECT_EQ(page.getUserItems().size(), 0);
}

}  // namespace

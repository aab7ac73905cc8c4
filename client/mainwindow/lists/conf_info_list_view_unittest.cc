// The meeting lists: keyed rows, the height rule, the time order of the
// four kinds of list, the card's parts and the clicks that ask for details.

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QMap>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "core/avatars.h"
#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/testing/time_zone.h"
#include "mainwindow/lists/conf_info_list_view.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Fills only the fields that these tests sort, look up or print by. The topic follows from the id
// ("topic a" for "a"), and a reserve time left at 0 makes meetings ordered by reserved start tie.
ConferenceBriefInfo meeting(const QString& id, int state, qint64 start, qint64 reserve = 0) {
  ConferenceBriefInfo info;
  info.ConfID = id;
  info.Topic = "topic " + id;
  info.State = state;
  info.StartTime = start;
  info.ReserveTime = reserve;
  return info;
}

// Reads the ids through the view's own model, not through sourceModel(), so the result is the
// order on screen after sorting and not the order of insertion.
QStringList shownOrder(const ConfInfoListView& view) {
  QStringList ids;
  QAbstractItemModel* m = view.model();
  for (int row = 0; row < m->rowCount(); ++row)
    ids << m->index(row, 0).data(ConfInfoListView::kInfoRole).value<ConferenceBriefInfo>().ConfID;
  return ids;
}

// The member's name travels in field2; it is what fallbackText() gives for a member who is neither
// in the address book nor a visitor.
Agent_ConfMemberEntry member(const QString& id, const QString& name) {
  Agent_ConfMemberEntry m;
  m.memberId = id;
  m.field2 = name;
  return m;
}

// Walks one list through growth, the cap, a removal and a clear. Rows are 120 pixels high: 3 rows
// give 360, while 100 rows are held to the maximum of 99, which is 99 * 120 = 11880.
TEST(ConfInfoListViewTest, HeightFollowsTheRowsUpToTheMaximum) {
  ConfInfoListView view;
  // The spy is attached before setMaxVisibleRows() because that call also reports a height and is
  // part of the totals below.
  QSignalSpy heights(&view, &ConfInfoListView::sig_recalculateHeight);
  EXPECT_EQ(view.height(), 0);
  view.setMaxVisibleRows(99);
  for (int i = 0; i < 3; ++i)
    view.addConference(meeting(QString::number(i), 1, i));
  EXPECT_EQ(view.height(), 360);
  EXPECT_TRUE(view.verticalScrollBar()->isEnabled());
  for (int i = 3; i < 100; ++i)
    view.addConference(meeting(QString::number(i), 1, i));
  EXPECT_EQ(view.conferenceCount(), 100);
  EXPECT_EQ(view.height(), 11880);
  EXPECT_FALSE(view.verticalScrollBar()->isEnabled());
  // Back under the maximum the bar stays disabled.
  view.removeConference("0");
  // 99 rows remain, which is exactly the maximum, so the height is the same 11880 as before the
  // removal.
  EXPECT_EQ(view.height(), 11880);
  EXPECT_FALSE(view.verticalScrollBar()->isEnabled());
  // One report for setting the maximum, one for each of the 100 single adds and one for the
  // removal, even though the last add and the removal left the height as it was. The clear then
  // makes it 103.
  EXPECT_EQ(heights.count(), 1 + 100 + 1);
  view.clearConferences();
  EXPECT_EQ(view.height(), 0);
  EXPECT_EQ(view.conferenceCount(), 0);
  EXPECT_EQ(heights.count(), 103);
}

// Adding an id that is already listed must replace the stored record in place: the row count and
// height stay, but the row may move because its start changed.
TEST(ConfInfoListViewTest, TheSameIdUpdatesItsRow) {
  ConfInfoListView view;
  view.setMaxVisibleRows(99);
  view.addConference(meeting("a", 1, 10));
  view.addConference(meeting("b", 1, 20));
  // Created after the two real adds, so that anything it counts comes from the repeated id alone.
  // An update keeps the number of rows and therefore asks for no new layout.
  QSignalSpy heights(&view, &ConfInfoListView::sig_recalculateHeight);
  ConferenceBriefInfo changed = meeting("a", 1, 30);
  changed.Topic = "new topic";
  view.addConference(changed);
  EXPECT_EQ(view.conferenceCount(), 2);
  EXPECT_EQ(view.model()->rowCount(), 2);
  EXPECT_EQ(view.height(), 240);
  EXPECT_EQ(heights.count(), 0);
  EXPECT_EQ(view.conferenceInfo("a").Topic, "new topic");
  // The update re-sorts: "a" now starts last.
  EXPECT_EQ(shownOrder(view), QStringList({"b", "a"}));
}

// The accessible name of a row is its topic and the accessible description its meeting id. The
// update has to refresh these texts together with the stored record, or a reader would go on
// speaking the old topic.
TEST(ConfInfoListViewTest, AScreenReaderReadsEachRowsTopicAndNumber) {
  ConfInfoListView view;
  view.setMaxVisibleRows(99);
  view.addConference(meeting("a", 2, 10));
  view.addConference(meeting("b", 2, 20));
  ConferenceBriefInfo renamed = meeting("a", 2, 30);
  renamed.Topic = u("新的主题");
  view.addConference(renamed);
  view.show();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(list, nullptr);
  QAccessibleTableInterface* table = list->tableInterface();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 2);
  // Each number with its row's topic, the updated one changed.
  QMap<QString, QString> read;
  // The texts are collected in a map keyed by meeting id, so the check pairs each number with its
  // topic without depending on which row comes first.
  for (int row = 0; row < 2; ++row) {
    QAccessibleInterface* cell = table->cellAt(row, 0);
    ASSERT_NE(cell, nullptr);
    read.insert(cell->text(QAccessible::Description), cell->text(QAccessible::Name));
  }
  const QMap<QString, QString> want{{"a", u("新的主题")}, {"b", "topic b"}};
  EXPECT_EQ(read, want);
}

TEST(ConfInfoListViewTest, AScreenReaderAskingForARowOfAClearedListGetsNone) {
  // A screen reader asks for rows it counted before the list changed: a
  // list never filled answers without a row, a cleared one without a
  // crash (a list without columns divided by zero).
  ConfInfoListView view;
  view.setMaxVisibleRows(99);
  view.show();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(list, nullptr);
  // Asked before any row was added, while the model has never held an item; the answer has to be
  // null and not an interface for a row that does not exist.
  EXPECT_EQ(list->child(0), nullptr);
  view.addConference(meeting("a", 2, 10));
  view.addConference(meeting("b", 2, 20));
  ASSERT_NE(list->child(1), nullptr);
  view.clearConferences();
  EXPECT_EQ(list->childCount(), 0);
  // The rows counted before: answered (the bridge may still hold their
  // cells), not a crash.
  list->child(0);
  list->child(1);
  // Filled again, it reads as before.
  view.addConference(meeting("c", 2, 30));
  // Asks for the row again instead of keeping an interface from before the clear, since that one
  // described a row that is gone.
  ASSERT_NE(list->child(0), nullptr);
  EXPECT_EQ(list->child(0)->text(QAccessible::Description), "c");
}

// An update for an id that is not listed must not insert it, and a removal must not touch the
// other rows. Neither reports a height.
TEST(ConfInfoListViewTest, UnknownIdsChangeNothing) {
  ConfInfoListView view;
  view.addConference(meeting("a", 1, 10));
  QSignalSpy heights(&view, &ConfInfoListView::sig_recalculateHeight);
  view.updateConference(meeting("x", 1, 5));
  view.removeConference("x");
  EXPECT_EQ(view.conferenceCount(), 1);
  EXPECT_EQ(heights.count(), 0);
  // A failed lookup is told by the ConfID text "NULL", not by an empty id, so callers have to
  // compare against that word.
  EXPECT_EQ(view.conferenceInfo("x").ConfID, "NULL");
  EXPECT_EQ(view.conferenceInfo("a").StartTime, 10);
}

// Scheduled (2) and in-progress (1) lists ascend, while ended (3) and cancelled (4) lists descend.
// In the first three cases the unused time points the other way: "late" has start 1 and reserve
// 500, "early" start 900 and reserve 100, so sorting by the wrong field would reverse the result.
// Equal times are added in both orders, so insertion order cannot pass for the tie-break by id.
TEST(ConfInfoListViewTest, EachListKeepsItsTimeOrder) {
  const struct {
    const char* name;
    QList<ConferenceBriefInfo> added;
    QStringList order;
  } cases[] = {
      {"scheduled by reserved start",
       {meeting("late", 2, 1, 500), meeting("early", 2, 900, 100)},
       {"early", "late"}},
      {"cancelled by reserved start, latest first",
       {meeting("early", 4, 900, 100), meeting("late", 4, 1, 500)},
       {"late", "early"}},
      {"in progress by start",
       {meeting("late", 1, 50, 1), meeting("early", 1, 10, 9)},
       {"early", "late"}},
      {"ended latest first",
       {meeting("early", 3, 10), meeting("late", 3, 50)},
       {"late", "early"}},
      {"equal times ascending by id", {meeting("b", 1, 7), meeting("a", 1, 7)}, {"a", "b"}},
      {"equal times ascending by id, other way", {meeting("a", 1, 7), meeting("b", 1, 7)},
       {"a", "b"}},
      {"equal times descending by id", {meeting("a", 3, 7), meeting("b", 3, 7)}, {"b", "a"}},
      {"equal times descending by id, other way", {meeting("b", 3, 7), meeting("a", 3, 7)},
       {"b", "a"}},
  };
  for (const auto& c : cases) {
    // A fresh view per case, with meetings of one state only, because the direction of the sort
    // goes with the state and a list holds one kind of meeting.
    ConfInfoListView view;
    view.addConferences(c.added);
    EXPECT_EQ(shownOrder(view), c.order) << c.name;
  }
}

TEST(ConfInfoListViewTest, ModelAndProxyPassTheModelTester) {
  ConfInfoListView view;
  // Both models are watched, since a change to the source must also reach the proxy as a
  // consistent series of signals. In Warning mode the testers only log what they find, so the
  // message handler below is what turns a finding into a test failure.
  QAbstractItemModelTester sourceTester(view.sourceModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
  QAbstractItemModelTester proxyTester(view.proxyModel(),
                                       QAbstractItemModelTester::FailureReportingMode::Warning);
  // The handler is process-wide and must be a plain function, hence a lambda without captures.
  // Debug output is let through because it is no sign of a model error.
  QtMessageHandler old = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
          ADD_FAILURE() << text.toStdString();
      });
  // The ids repeat every 7 steps, so 20 calls create 7 rows and update them 13 times while state
  // and times change. Step 7, for example, turns meeting "0" from state 1 with start 0 into state
  // 4 with start 6 and reserve 1.
  for (int i = 0; i < 20; ++i)
    view.addConference(meeting(QString::number(i % 7), 1 + i % 4, (i * 37) % 11, i % 3));
  view.removeConference("3");
  view.updateConference(meeting("4", 2, 1, 1));
  view.clearConferences();
  view.addConference(meeting("z", 3, 1));
  // Put back before the test ends; otherwise a warning logged by a later test would be counted as
  // a failure.
  qInstallMessageHandler(old);
}

// States 2 and 4 show the reserved start and the others the start, including 0, which is none of
// the four list kinds. The two times fall on different days, so a mix-up shows in the day word as
// well as in the clock time.
TEST(ConfInfoListViewTest, CardDatesByReserveTimeWhenScheduledOrCancelled) {
  // The expected texts are UTC clock times, so the zone is pinned before any date is formatted; on
  // a machine elsewhere both the hour and the day word could differ.
  ScopedTimeZone zone("UTC");
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1766131200);  // 2025-12-19 08:00 UTC
  const qint64 start = 1766131200 - 3600;                          // 07:00 today
  const qint64 reserve = 1766131200 + 86400 + 1800;                // 08:30 tomorrow
  const struct {
    int state;
    const char* text;
  } cases[] = {{1, "今天 07:00"}, {2, "明天 08:30"}, {3, "今天 07:00"}, {4, "明天 08:30"},
               {0, "今天 07:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ConfInfoDelegate::dateText(meeting("m", c.state, start, reserve), now),
              u(c.text))
        << c.state;
  }
}

// Squares are 30 wide and start every 40 pixels inside a strip 60 narrower than the cell. At width
// 400 the strip is 340 and six squares need 5 * 40 + 30 = 230, so a badge fits: 12 members give 5
// avatars and a badge of 7. At width 200 the strip is 140, a fourth square would end at 150, and
// 12 members give 3 avatars with no badge.
TEST(ConfInfoListViewTest, MemberStripFitsWhatTheRowWidthAllows) {
  const struct {
    int width;
    int members;
    int avatars;
    int badge;  // 0: none
  } cases[] = {{400, 5, 5, 0}, {400, 6, 5, 1}, {400, 12, 5, 7}, {400, 0, 0, 0},
               {200, 12, 3, 0}, {200, 3, 3, 0}, {200, 2, 2, 0}};
  for (const auto& c : cases) {
    const ConfCardLayout card = layoutConfCard(QRect(0, 0, c.width, 120), c.members, 1.0f);
    EXPECT_EQ(card.strip, QRect(30, 75, c.width - 60, 30));
    const int badgeSquares = c.badge ? 1 : 0;
    EXPECT_EQ(card.squares.size(), c.avatars + badgeSquares) << c.width << " " << c.members;
    EXPECT_EQ(card.badge, c.badge != 0);
    if (c.badge) {
      EXPECT_EQ(card.badgeCount, c.badge);
    }
    for (int i = 0; i < card.squares.size(); ++i)
      EXPECT_EQ(card.squares[i], QRect(30 + i * 40, 75, 30, 30));
  }
  // A cell away from the origin shows that all parts move with it: x is 10 + 30 = 40 and y is 240
  // + 15 = 255. Date and creator split the 340 pixels evenly, so the creator starts at 40 + 170 =
  // 210.
  const ConfCardLayout card = layoutConfCard(QRect(10, 240, 400, 120), 1, 1.0f);
  EXPECT_EQ(card.title, QRect(40, 255, 340, 20));
  EXPECT_EQ(card.date, QRect(40, 280, 170, 20));
  EXPECT_EQ(card.creator, QRect(210, 280, 170, 20));
}

// A card painted the way the view paints a row of |width| pixels.
QImage paintRow(const ConfInfoListView& view,
                const ConferenceBriefInfo& info,
                int width,
                bool hover) {
  // A throwaway model supplies the index that the delegate reads its record from; the view lends
  // only its delegate, so no window or layout is involved. The model owns the item once it is
  // appended.
  QStandardItemModel model;
  QStandardItem* item = new QStandardItem;
  item->setData(QVariant::fromValue(info), ConfInfoListView::kInfoRole);
  model.appendRow(item);
  QImage image(width, 120, QImage::Format_ARGB32);
  // Starts black so that a spot the card fails to cover cannot pass for its white background.
  image.fill(Qt::black);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, width, 120);
  option.state = QStyle::State_Enabled | (hover ? QStyle::State_MouseOver : QStyle::State_None);
  view.cardDelegate()->paint(&painter, option, model.index(0, 0));
  return image;
}

// What the card shows in |square| for an avatar of |text|.
QImage expectedSquare(const QString& key, const QString& text, const QRect& square) {
  QImage image(square.size(), QImage::Format_ARGB32);
  // White like the card without hover, so that the blended pixels at an avatar's edge come out the
  // same as in the painted row.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The avatar is made at 40 by 40 and shrunk into a 30 by 30 square. The images are compared
  // pixel for pixel, so size, render hints and scaling all have to match what the card does.
  painter.drawPixmap(QRect(QPoint(0, 0), square.size()), cachedAvatar(key, text, 40, 40, true));
  return image;
}

TEST(ConfInfoListViewTest, AvatarsOfKnownVisitorAndUnknownMembers) {
  ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(
      R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
          "usersInfo":[{"id":5,"departId":0,"userId":"alice","name":"Alice Wong"}]})"));
  ConfInfoListView view;
  ConferenceBriefInfo info = meeting("m", 1, 0);
  // One member for each source of the avatar text: "alice" is in the address book, whose name wins
  // over the record's "ignored"; the visitor is drawn from the id and not from "Guest Q"; "bob" is
  // unknown and falls back to the record's name.
  info.Members = {member("alice", "ignored"), member("vistor1766131200", "Guest Q"),
                  member("bob", "Bob Li")};
  EXPECT_EQ(ConfInfoDelegate::fallbackText(info.Members[1]), "vistor1766131200");
  EXPECT_EQ(ConfInfoDelegate::fallbackText(info.Members[2]), "Bob Li");
  const QImage row = paintRow(view, info, 400, false);
  const ConfCardLayout card = layoutConfCard(QRect(0, 0, 400, 120), 3, 1.0f);
  const struct {
    const char* key;
    const char* text;
  } expected[] = {{"alice", "Alice Wong"}, {"vistor1766131200", "vistor1766131200"},
                  {"Bob Li", "Bob Li"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(row.copy(card.squares[i]),
              expectedSquare(expected[i].key, expected[i].text, card.squares[i]))
        << i;
  }
  // The avatar depends on its texts: another name is another picture.
  EXPECT_NE(row.copy(card.squares[2]), expectedSquare("Bob Li", "Bob Lu", card.squares[2]));
}

TEST(ConfInfoListViewTest, HoverTurnsTheRowGrey) {
  ConfInfoListView view;
  const ConferenceBriefInfo info = meeting("m", 1, 0);
  // Pixel (2, 2) lies left of and above every text and avatar, which start at x 30 and y 15, so it
  // shows the background alone.
  EXPECT_EQ(QColor(paintRow(view, info, 400, true).pixel(2, 2)), QColor("#E4E4E4"));
  EXPECT_EQ(QColor(paintRow(view, info, 400, false).pixel(2, 2)), QColor("#FFFFFF"));
}

// Runs one step past each end of the known states 1 to 4: a click on a meeting in state 0 or 5
// must stay silent.
TEST(ConfInfoListViewTest, ClicksAskForDetailsOnlyForKnownStates) {
  for (int state = 0; state <= 5; ++state) {
    ConfInfoListView view;
    view.resize(400, 10);
    view.addConference(meeting("m", state, 1));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy details(&view, &ConfInfoListView::sig_showConferenceDetail);
    // The point is halfway down the only row, which is 120 pixels high. The window has to be
    // exposed first, so that the row is laid out where the click lands.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    const bool expected = state >= 1 && state <= 4;
    ASSERT_EQ(details.count(), expected ? 1 : 0) << state;
    if (expected) {
      EXPECT_EQ(details[0][0].value<ConferenceBriefInfo>().ConfID, "m");
    }
  }
}

}  // namespace

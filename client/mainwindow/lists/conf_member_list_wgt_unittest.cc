// The member grid: its height per row count, duplicate-free batches, cut
// names, the state icon and the count it reports on every change.

#include <QPainter>
#include <QSignalSpy>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "mainwindow/lists/conf_member_list_wgt.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Without a name the member gets one made from the id ("name a"), and the default state 0 is one
// that shows no icon.
ConferenceMemberInfo member(const QString& id, const QString& name = QString(), int state = 0) {
  ConferenceMemberInfo m;
  m.memberId = id;
  m.memberName = name.isEmpty() ? "name " + id : name;
  m.state = state;
  return m;
}

// The ids are all different, so addMembers() drops none and the grid holds exactly the asked
// count.
QList<ConferenceMemberInfo> numbered(int count) {
  QList<ConferenceMemberInfo> out;
  for (int i = 0; i < count; ++i)
    out << member(QString::number(i));
  return out;
}

QStringList ids(const ConfMemberListWgt& grid) {
  QStringList out;
  for (const ConferenceMemberInfo& m : grid.members())
    out << m.memberId;
  return out;
}

// A width of 480 holds all eight columns, as the last cell ends at 7 * 60 + 1 + 40 = 461. The
// height is left as the grid fixed it.
QImage render(ConfMemberListWgt& grid) {
  grid.resize(480, grid.height());
  QImage image(grid.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  grid.render(&image);
  return image;
}

// The counts sit on both sides of a full row: 8 members still need 62 pixels, 9 start a second row
// at 2 + 80 * 2 - 20 = 142.
TEST(ConfMemberListWgtTest, HeightGrowsByRowsOfEight) {
  const struct {
    int members;
    int height;
  } cases[] = {{0, 62}, {1, 62}, {8, 62}, {9, 142}, {16, 142}, {17, 222}, {25, 302}};
  for (const auto& c : cases) {
    ConfMemberListWgt grid;
    grid.addMembers(numbered(c.members));
    EXPECT_EQ(grid.height(), c.height) << c.members;
    EXPECT_EQ(memberGridHeight(c.members, 1.0f), c.height);
  }
  ConfMemberListWgt grid;
  // Clearing a grid that never had members still sets the height, to that of one row.
  grid.clearMembers();
  EXPECT_EQ(grid.height(), 62);
}

// Index 7 is the last column, at 7 * 60 + 1 = 421. The state icon sits in the avatar's lower right
// corner: 1 + 40 - 15 = 26 both ways.
TEST(ConfMemberListWgtTest, CellsSitInColumnsOfEight) {
  EXPECT_EQ(memberCell(0, 1.0f).avatar, QRect(1, 1, 40, 40));
  EXPECT_EQ(memberCell(0, 1.0f).name, QRect(1, 41, 40, 20));
  EXPECT_EQ(memberCell(0, 1.0f).stateIcon, QRect(26, 26, 15, 15));
  EXPECT_EQ(memberCell(7, 1.0f).avatar, QRect(421, 1, 40, 40));
  EXPECT_EQ(memberCell(9, 1.0f).avatar, QRect(61, 81, 40, 40));
}

TEST(ConfMemberListWgtTest, BatchesAddEachIdOnce) {
  ConfMemberListWgt grid;
  grid.addMembers({member("a"), member("b")});
  // Mixes ids already shown ("a", "b") with repeats inside the batch. The two adjacent repeats of
  // "c" would leave one behind if the loop skipped an entry after a removal.
  grid.addMembers({member("c"), member("a"), member("d"), member("c"), member("c"),
                   member("b"), member("e")});
  EXPECT_EQ(ids(grid), QStringList({"a", "b", "c", "d", "e"}));
  // A single add is taken as it comes.
  grid.addMember(member("a"));
  EXPECT_EQ(ids(grid), QStringList({"a", "b", "c", "d", "e", "a"}));
  // Both entries of "a" go, the first and the one added singly at the end.
  grid.removeMember("a");
  EXPECT_EQ(ids(grid), QStringList({"b", "c", "d", "e"}));
}

// The batch reports 2 once its repeat is dropped, and the unchecked single add 3. Removing "b"
// reports 2 and then 1, the unknown id nothing, and the clear 0.
TEST(ConfMemberListWgtTest, EveryChangeReportsTheCount) {
  ConfMemberListWgt grid;
  QSignalSpy counts(&grid, &ConfMemberListWgt::sig_updateCount);
  QSignalSpy deletes(&grid, &ConfMemberListWgt::sig_delMember);
  grid.addMembers({member("a"), member("b"), member("a")});
  grid.addMember(member("b"));
  grid.removeMember("b");  // two entries: one report per removal
  grid.removeMember("none");
  grid.clearMembers();
  QList<int> seen;
  for (const QList<QVariant>& call : counts)
    seen << call[0].toInt();
  EXPECT_EQ(seen, QList<int>({2, 3, 2, 1, 0}));
  EXPECT_EQ(deletes.count(), 0);
}

// Each emoji is one code point but two UTF-16 units, so four of them must stay whole although the
// string's length is 8.
TEST(ConfMemberListWgtTest, NamesAreCutAfterFourCharacters) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"abcd", "abcd"},
      {"abcde", "abcd.."},
      {"张三李四", "张三李四"},
      {"张三李四五", "张三李四.."},
      {"😀😁😂😃", "😀😁😂😃"},
      {"😀😁😂😃😄", "😀😁😂😃.."},
      {"a😀b😁c", "a😀b😁.."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shortMemberName(u(c.name)), u(c.shown)) << c.name;
}

TEST(ConfMemberListWgtTest, AScreenReaderReadsTheWholeNamesInGridOrder) {
  ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(u(
      R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
          "usersInfo":[{"id":1,"departId":0,"userId":"bob","name":"Bob Book"}]})")));
  ConfMemberListWgt grid;
  EXPECT_EQ(grid.accessibleDescription(), "");
  // The address book's name before the record's; long names whole.
  grid.addMembers({member("ann", u("张三李四五")), member("bob", "record bob")});
  EXPECT_EQ(grid.accessibleDescription(), u("张三李四五\nBob Book"));
  grid.removeMember("ann");
  EXPECT_EQ(grid.accessibleDescription(), "Bob Book");
  grid.clearMembers();
  EXPECT_EQ(grid.accessibleDescription(), "");
}

TEST(ConfMemberListWgtTest, OnlyStateOneCarriesTheStateIcon) {
  // Checked first, so that a picture missing from the program is not mistaken for a painting
  // error.
  ASSERT_FALSE(QPixmap(":/Conference/Resource/Conference/icon_land_state.png").isNull());
  // Id and name are the same in every call, so two images can differ only through the state.
  auto iconArea = [](int state) {
    ConfMemberListWgt grid;
    grid.addMember(member("m", "Member", state));
    return render(grid).copy(memberCell(0, 1.0f).stateIcon);
  };
  const QImage plain = iconArea(0);
  EXPECT_NE(iconArea(1), plain);
  EXPECT_EQ(iconArea(2), plain);
  EXPECT_EQ(iconArea(-1), plain);
}

TEST(ConfMemberListWgtTest, MouseLeavingForgetsThePosition) {
  ConfMemberListWgt grid;
  EXPECT_TRUE(grid.hasMouseTracking());
  // The event is sent directly, without a real mouse. The position starts at (0, 0), so (-1, -1)
  // shows that the handler ran.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&grid, &leave);
  EXPECT_EQ(grid.lastMousePos(), QPoint(-1, -1));
}

}  // namespace

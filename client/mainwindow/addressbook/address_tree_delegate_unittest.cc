// The address-book row delegates: row sizes, the click that asks for a
// toggle, and what a row paints from its record.

#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "mainwindow/addressbook/testing/address_book_fixture.h"
#include "mainwindow/addressbook/tree_delegate.h"
#include "mainwindow/addressbook/tree_delegate_search.h"
#include "mainwindow/addressbook/tree_model.h"
#include "shell/display_helpers.h"
#include "shell/setting_manager.h"
#include "testing/qt_log_capture.h"

namespace {

const QRect kRow(0, 0, 300, 50);

class AddressTreeDelegateTest : public ::testing::Test {
 protected:
  // The tests change person and expect the painted row to follow, so it has to be the same record
  // the tree refers to.
  AddressTreeDelegateTest() {
    book.addDepartment(1, 0, "D1");
    person = book.addPerson(1, "1", "u1", "Ann");
    book.fillTree(&tree);
  }
  QModelIndex departmentRow() { return tree.index(0, 0); }
  QModelIndex personRow() { return tree.index(0, 0, departmentRow()); }

  // The row painted on white, with |state| in the option.
  QImage paintRow(AddressTreeDelegate& delegate,
                  const QModelIndex& index,
                  QStyle::State state = QStyle::State_Enabled) {
    QImage image(kRow.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = kRow;
    option.state = state;
    delegate.paint(&painter, option, index);
    return image;
  }

  AddressBookFixture book;
  QSharedPointer<AddressBookPerson> person;
  TreeModel tree{{"t"}};
};

TEST_F(AddressTreeDelegateTest, DepartmentAndPersonRowsHaveTheirSizes) {
  TreeDelegate delegate;
  TreeDelegateSearch search;
  QStyleOptionViewItem option;
  EXPECT_EQ(QSize(30, 30), delegate.sizeHint(option, departmentRow()));
  EXPECT_EQ(QSize(50, 50), delegate.sizeHint(option, personRow()));
  EXPECT_EQ(QSize(50, 50), search.sizeHint(option, personRow()));
}

// Each event goes to both row kinds. Two of the five cases are consumed, so the count runs to 4
// signals during them and has to stay at 4 through the right button, the press and the double
// click.
TEST_F(AddressTreeDelegateTest, ALeftReleaseAnywhereAsksOnceOtherEventsPass) {
  TreeDelegate delegate;
  QSignalSpy asked(&delegate, &AddressTreeDelegate::signal_ItemCheck);
  QStyleOptionViewItem option;
  option.rect = kRow;
  struct Case {
    QEvent::Type type;
    Qt::MouseButton button;
    QPoint at;
    bool consumed;
  } cases[] = {
      {QEvent::MouseButtonRelease, Qt::LeftButton, {60, 25}, true},   // name
      {QEvent::MouseButtonRelease, Qt::LeftButton, {260, 25}, true},  // check
      {QEvent::MouseButtonRelease, Qt::RightButton, {260, 25}, false},
      {QEvent::MouseButtonPress, Qt::LeftButton, {260, 25}, false},
      {QEvent::MouseButtonDblClick, Qt::LeftButton, {260, 25}, false},
  };
  int expected = 0;
  for (const Case& c : cases) {
    for (const QModelIndex& index : {personRow(), departmentRow()}) {
      QMouseEvent e(c.type, c.at, c.button, c.button, Qt::NoModifier);
      EXPECT_EQ(c.consumed, delegate.editorEvent(&e, &tree, option, index));
      if (c.consumed) {
        ++expected;
        EXPECT_EQ(index, asked.last()[0].toModelIndex());
      }
      EXPECT_EQ(expected, asked.size());
    }
  }
}

TEST_F(AddressTreeDelegateTest, APersonRowShowsTheImageOfItsState) {
  TreeDelegate delegate;
  const QString dir = CSettingManager::instance()->getAppPath();
  const char* images[] = {"custom/images/AB_TreeView_noSelected.png",
                          "custom/images/AB_TreeView_Selected_normal.png",
                          "custom/images/AB_TreeView_Selected_point.png"};
  // 20 by 20 pixels from x = 299 - 50 = 249, as right() is the last pixel inside the row; the top
  // is (50 - 20) / 2 = 15.
  const QRect check(kRow.right() - 50, 15, 20, 20);
  // Starts as a null image, which differs from a painted one anyway, so the comparison tells
  // something only from state 1 on: neighbouring states must not share a picture.
  QImage previous;
  for (int state = 0; state < 3; ++state) {
    QtLogCapture log;
    // Set on the record and not through setData, whose toggle only moves between 0 and 1 and could
    // not bring about state 2.
    person->setCheckState(state);
    const QImage grabbed = paintRow(delegate, personRow()).copy(check);
    QImage expected(check.size(), QImage::Format_ARGB32);
    expected.fill(Qt::white);
    // Drawn over white as in paintRow, so transparent parts of the image blend to the same pixels
    // on both sides.
    QPainter(&expected).drawPixmap(0, 0, QPixmap(dir + images[state]));
    EXPECT_EQ(expected, grabbed) << state;
    EXPECT_NE(previous, grabbed) << state;
    previous = grabbed;
    EXPECT_EQ(1, log.count(QString("========================= ckeck:  %1")
                               .arg(state)));
  }
  // A state outside 0 to 2 has no image, so the place of the check stays white.
  person->setCheckState(7);
  QImage blank(check.size(), QImage::Format_ARGB32);
  blank.fill(Qt::white);
  EXPECT_EQ(blank, paintRow(delegate, personRow()).copy(check));
}

TEST(AddressTreeDelegateLayoutTest, NameIsElidedPositionFollowsTheFullName) {
  const QFontMetrics metrics{QFont()};
  const QString longName(40, QChar('W'));
  // A shown name may take 120 pixels at most; without this check a narrow font could let the long
  // name fit, and the last case would prove nothing.
  ASSERT_GT(metrics.horizontalAdvance(longName), 120);
  struct Case {
    QString name, position, positionText;
  } cases[] = {
      {"Ann", "", ""},
      {"Ann", "Engineer", " | Engineer"},
      {longName, "Engineer", " | Engineer"},
  };
  for (const Case& c : cases) {
    const auto l =
        AddressTreeDelegate::personLayout(kRow, metrics, c.name, c.position);
    EXPECT_EQ(c.positionText, l.positionText);
    // The name starts at 10 + 40 + 6 = 56, 6 pixels right of the avatar, and its rectangle keeps
    // the width of the whole name even when the text is elided. The position therefore begins 5
    // pixels after the whole name, not after the shown one.
    EXPECT_EQ(QRect(56, 0, metrics.horizontalAdvance(c.name), 50), l.name);
    EXPECT_EQ(56 + metrics.horizontalAdvance(c.name) + 5, l.position.left());
    EXPECT_EQ(QRect(10, 5, 40, 40), l.avatar);
    EXPECT_EQ(c.name.size() > 3, l.nameText.endsWith(QChar(0x2026)))
        << l.nameText.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(l.nameText), 120);
  }
  // A tall row keeps the pieces centred: D = (H - 50) / 2.
  const auto tall = AddressTreeDelegate::personLayout(QRect(0, 0, 300, 71),
                                                      metrics, "A", "B");
  // With H = 71, D is 21 / 2 = 10 in whole numbers, so the avatar's top is 15, the position's 71 /
  // 4 = 17 and the check's 51 / 2 = 25.
  EXPECT_EQ(10 + 5, tall.avatar.top());
  EXPECT_EQ(71 / 4, tall.position.top());
  EXPECT_EQ((71 - 20) / 2, tall.check.top());
}

TEST_F(AddressTreeDelegateTest, HoverPaintsTheRowBackground) {
  TreeDelegateSearch delegate;
  // At x = 289, y = 2 the point lies right of the check, which ends at 268, and close to the top
  // edge, so it shows the background alone.
  const QPoint free(kRow.right() - 10, 2);
  for (const QModelIndex& index : {personRow(), departmentRow()}) {
    EXPECT_EQ(QColor("#f7f7f7"),
              paintRow(delegate, index,
                       QStyle::State_Enabled | QStyle::State_MouseOver)
                  .pixelColor(free));
    EXPECT_EQ(QColor(Qt::white), paintRow(delegate, index).pixelColor(free));
  }
}

TEST_F(AddressTreeDelegateTest, AHeadFileIsDrawnElseAGeneratedAvatar) {
  TreeDelegate delegate;
  // Inside the avatar, away from its rounded corners and its text.
  const QPoint corner(10 + 4, 5 + 4);
  EXPECT_EQ(QColor(avatarColorList().at(avatarColorIndex("u1"))),
            paintRow(delegate, personRow()).pixelColor(corner));

  QTemporaryDir dir;
  const QString head = dir.filePath("head.png");
  QImage red(80, 80, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(head));
  person->setHeadFilePath(head);
  EXPECT_EQ(QColor(Qt::red), paintRow(delegate, personRow()).pixelColor(corner));

  // A path is set but nothing can be read from it: the place stays white, with no return to the
  // generated avatar.
  person->setHeadFilePath(dir.filePath("missing.png"));
  EXPECT_EQ(QColor(Qt::white),
            paintRow(delegate, personRow()).pixelColor(corner));
}

}  // namespace

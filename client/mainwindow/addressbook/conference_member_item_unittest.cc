// The picked-person row: its form, the elided name and the delete request.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "gtest/gtest.h"
#include "mainwindow/addressbook/conference_member_item.h"
#include "ui_ConferenceMemberItem.h"

namespace {

class ConferenceMemberItemTest : public ::testing::Test {
 protected:
  ConferenceMemberItemTest() {
    item.show();
    // Visibility and the label's width are real only once the window is shown and its pending
    // events have run; the tests below read both.
    QApplication::processEvents();
  }
  QLabel* label() { return item.form()->label_name; }
  QPushButton* button() { return item.form()->pushButton_delete; }

  ConferenceMemberItem item;
};

TEST_F(ConferenceMemberItemTest, TheFormHasItsSizesAndTexts) {
  EXPECT_EQ("ConferenceMemberItem", item.windowTitle());
  EXPECT_EQ(QSize(120, 24), item.form()->widget_memberConf->size());
  EXPECT_EQ(QSize(20, 20), button()->size());
  EXPECT_GE(label()->width(), 80);
  EXPECT_EQ("TextLabel", label()->text());
  EXPECT_EQ(Qt::AlignCenter, label()->alignment());
  EXPECT_TRUE(button()->text().isEmpty());
  EXPECT_TRUE(item.account().isEmpty());
}

TEST_F(ConferenceMemberItemTest, ALongNameIsElidedInTheMiddleAShortOneIsWhole) {
  // The owner's style may give the label a font of its own: the elision
  // measures with it.
  QFont big = label()->font();
  big.setPixelSize(18);
  label()->setFont(big);
  const QFontMetrics metrics(label()->font());
  const QString longName = QString::fromUtf8("Alexandrina-Wilhelmina-Montgomery");
  // The name has to be wider than the label, or nothing would be elided.
  ASSERT_GT(metrics.horizontalAdvance(longName), label()->width());
  item.setMemberInfo("a1", longName);
  const QString shown = label()->text();
  EXPECT_EQ(metrics.elidedText(longName, Qt::ElideMiddle, label()->width()),
            shown);
  // Both ends of the name survive, Al and ry, with the ellipsis between them.
  EXPECT_TRUE(shown.startsWith("Al")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("ry")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026)));
  EXPECT_LE(metrics.horizontalAdvance(shown), label()->width());
  // The stored name stays whole; only the label's text is shortened.
  EXPECT_EQ(longName, item.name());

  // A second call has to replace the elided text, with nothing left over from the long name.
  item.setMemberInfo("a2", "Bo");
  EXPECT_EQ("Bo", label()->text());
  EXPECT_EQ(Qt::AlignCenter, label()->alignment());
}

TEST_F(ConferenceMemberItemTest, DeleteSendsTheAccountOnce) {
  QSignalSpy deleted(&item, &ConferenceMemberItem::sig_clickItemDelete);
  // A click before any setMemberInfo still sends the signal, with an empty account.
  QTest::mouseClick(button(), Qt::LeftButton);
  ASSERT_EQ(1, deleted.size());
  EXPECT_EQ("", deleted[0][0].toString());  // never given a member
  item.setMemberInfo("acc-7", "Name Seven");
  QTest::mouseClick(button(), Qt::LeftButton);
  // The spy keeps the first signal, so the second click makes 2; its account is the one set last.
  ASSERT_EQ(2, deleted.size());
  EXPECT_EQ("acc-7", deleted[1][0].toString());
}

TEST_F(ConferenceMemberItemTest, AHiddenDeleteLeavesOnlyTheName) {
  item.setDeleteVisible(false);
  EXPECT_FALSE(button()->isVisible());
  EXPECT_TRUE(label()->isVisible());
  // Showing it again has to work on the same row, so hiding must not remove the button.
  item.setDeleteVisible(true);
  EXPECT_TRUE(button()->isVisible());
}

}  // namespace

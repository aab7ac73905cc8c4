/*
 * Drives the rename dialog through key events, clicks and direct setText() calls, then reads its
 * edit, tip line, result and newName(). Some tests cover the 16-byte limit while typing or
 * pasting, others what OK accepts, refuses and stores, and the last one the length check by
 * itself. The Dialog fixture starts with the name Alice by default, so a stored Alice means the
 * name was left alone.
 */
#include "settings/c_set_name_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gtest/gtest.h"
#include "settings/local_name.h"
#include "shell/gb_bytes.h"

namespace {

const QString kEmptyName = QString::fromUtf8("用户名不能为空！");

// Widgets are looked up by object name, and dlg must stay declared first because the lookups in
// the initializer list run on it.
struct Dialog {
  explicit Dialog(const QString& name = "Alice")
      : dlg(nullptr, name),
        edit(dlg.findChild<QLineEdit*>("lineEdit")),
        ok(dlg.findChild<QPushButton*>("pushButton_ok")),
        tips(dlg.findChild<QLabel*>("label_tips")) {}
  // Typing, one character (code point) a key press.
  void type(const QString& text) {
    // A character outside the BMP takes two QChars, a high and a low surrogate, and both must
    // travel in one key event; sent apart, the edit would see half a character.
    for (int i = 0; i < text.size();) {
      const int n = text.at(i).isHighSurrogate() ? 2 : 1;
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, n));
      QApplication::sendEvent(edit, &press);
      i += n;
    }
  }
  CSetNameDlg dlg;
  QLineEdit* edit;
  QPushButton* ok;
  QLabel* tips;
};

TEST(CSetNameDlgTest, BuiltWithItsTitleLabelAndLimits) {
  Dialog d(QString::fromUtf8("张三"));
  EXPECT_EQ(QString::fromUtf8("改名"), d.dlg.windowTitle());
  EXPECT_EQ(QString::fromUtf8("修改用户\"张三\"名字"),
            d.dlg.findChild<QLabel*>("label")->text());
  EXPECT_EQ(16, d.edit->maxLength());
  EXPECT_EQ("", d.edit->text());
  EXPECT_EQ(QSize(279, 170), d.dlg.minimumSize());
  EXPECT_EQ(QSize(279, 170), d.dlg.maximumSize());
  EXPECT_EQ(Qt::ApplicationModal, d.dlg.windowModality());
  EXPECT_TRUE(d.dlg.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(d.dlg.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(QString::fromUtf8("张三"), d.dlg.newName());
}

TEST(CSetNameDlgTest, TypingIsKeptWithinSixteenLocalBytes) {
  const QString chinese = QString::fromUtf8("一二三四五六七八九");
  const QString emoji = QString::fromUtf8("😀");
  // The kept texts follow from byte counts: seven Chinese characters make 14 bytes, so "ab" fills
  // the 16 and "c" is dropped. An emoji takes four: after 12 letters it just fits, after 13 it
  // would reach 17 and goes whole.
  const struct {
    const char* name;
    QString typed;
    QString kept;
  } cases[] = {
      {"16 ASCII", "abcdefghijklmnop", "abcdefghijklmnop"},
      {"8 Chinese", chinese.left(8), chinese.left(8)},
      {"a ninth Chinese removed", chinese, chinese.left(8)},
      {"7 Chinese and 3 ASCII", chinese.left(7) + "abc", chinese.left(7) + "ab"},
      {"an emoji past the limit", "abcdefghijklm" + emoji, "abcdefghijklm"},
      {"an emoji at the limit", "abcdefghijkl" + emoji, "abcdefghijkl" + emoji},
  };
  for (const auto& c : cases) {
    Dialog d;
    d.type(c.typed);
    EXPECT_EQ(c.kept, d.edit->text()) << c.name;
    EXPECT_LE(gbByteCount(d.edit->text()), 16) << c.name;
    EXPECT_EQ(d.edit->text().size(), d.edit->cursorPosition()) << c.name;
  }
}

TEST(CSetNameDlgTest, APasteLongerThanTheLimitIsCutFromTheEndAndAccepted) {
  Dialog d;
  // 40 bytes: 20 Chinese characters.
  const QString pasted = QString::fromUtf8("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
  d.edit->setText(pasted.left(16));  // the edit's own 16-character cut
  // setText() does not emit textEdited, so the signal is sent by hand to run the limiter as a
  // paste would. The 16 characters make 32 bytes, and half of them remain.
  Q_EMIT d.edit->textEdited(d.edit->text());
  EXPECT_EQ(pasted.left(8), d.edit->text());
  d.ok->click();
  EXPECT_EQ(1, d.dlg.result());
  EXPECT_EQ(pasted.left(8), d.dlg.newName());
}

TEST(CSetNameDlgTest, ConfirmingChecksTheTrimmedName) {
  const QString empty = kEmptyName;
  const struct {
    const char* name;
    QString text;
    // 0 is a dialog's starting value, left alone when OK is refused. Blank text is turned away
    // before storing, so newName() is still Alice.
    int result;
    QString tip;
    QString stored;
  } cases[] = {
      {"spaces only", "   ", 0, empty, "Alice"},
      {"nothing typed", "", 0, empty, "Alice"},
      {"trimmed", "  Bob  ", 1, "", "Bob"},
      {"tabs trimmed", "\tCarol\n", 1, "", "Carol"},
  };
  for (const auto& c : cases) {
    Dialog d;
    d.edit->setText(c.text);
    d.ok->click();
    EXPECT_EQ(c.result, d.dlg.result()) << c.name;
    EXPECT_EQ(c.tip, d.tips->text()) << c.name;
    EXPECT_EQ(c.stored, d.dlg.newName()) << c.name;
  }
}

TEST(CSetNameDlgTest, ATooLongNameSetProgrammaticallyIsRefusedButKept) {
  // setText bypasses the edit handler: the check at OK still holds.
  Dialog d;
  d.edit->setMaxLength(32);
  // Nine Chinese characters make 18 bytes, two over the limit.
  const QString long9 = QString::fromUtf8("一二三四五六七八九");
  d.edit->setText(long9);
  d.ok->click();
  EXPECT_EQ(0, d.dlg.result());
  EXPECT_EQ(QString::fromUtf8("用户名长度范围:1~16个字符"), d.tips->text());
  EXPECT_EQ(long9, d.dlg.newName());
}

TEST(CSetNameDlgTest, APressIntoTheEditClearsTheErrorLine) {
  Dialog d;
  // OK on the empty edit raises the tip that the press must clear.
  d.ok->click();
  ASSERT_EQ(kEmptyName, d.tips->text());
  QTest::mouseClick(d.edit, Qt::LeftButton);
  EXPECT_EQ("", d.tips->text());
}

// Escape and closing both reject a visible QDialog, which sets the result to 0.
TEST(CSetNameDlgTest, EscapeAndCloseEndWithZero) {
  {
    Dialog d;
    d.dlg.show();
    d.edit->setText("Bob");
    QTest::keyClick(&d.dlg, Qt::Key_Escape);
    EXPECT_EQ(0, d.dlg.result());
    EXPECT_FALSE(d.dlg.isVisible());
  }
  {
    Dialog d;
    d.dlg.show();
    d.dlg.close();
    EXPECT_EQ(0, d.dlg.result());
    EXPECT_FALSE(d.dlg.isVisible());
  }
}

TEST(LocalNameTest, LengthIsOneToSixteenLocalBytes) {
  const struct {
    QString name;
    bool valid;
  } cases[] = {
      {"", false},
      {"a", true},
      {"abcdefghijklmnop", true},
      {"abcdefghijklmnopq", false},
      {QString::fromUtf8("一二三四五六七八"), true},
      {QString::fromUtf8("一二三四五六七八九"), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.valid, isLocalNameLengthValid(c.name)) << c.name.toStdString();
}

}  // namespace

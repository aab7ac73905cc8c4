// The meeting password dialog: its form, its window, and what confirming
// and cancelling hand on.

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "gtest/gtest.h"
#include "lobby/c_pass_validate_dlg.h"
#include "testing/qt_log_capture.h"
#include "ui_passValidateDlg.h"

namespace {

// Decodes the literals as UTF-8 explicitly, since the expected labels hold Chinese text.
QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Pins the form's layout, names and fonts, so a change in the form file has to be repeated in this
// table. Geometry is relative to the dialog, the direct parent of each listed widget.
TEST(CPassValidateDlgTest, BuildsTheFormTable) {
  CPassValidateDlg dlg;
  Ui::passValidateDlg* f = dlg.form();
  const struct {
    const char* name;
    QWidget* widget;
    QRect geometry;
    const char* text;
    int pointSize;
  } rows[] = {
      {"lineEdit_password", f->lineEdit_password, {20, 60, 250, 30}, "", 9},
      {"btn_confirm", f->btn_confirm, {200, 120, 75, 23}, "确认", 10},
      {"btn_cancel", f->btn_cancel, {20, 120, 75, 23}, "取消", 10},
      {"label", f->label, {100, 20, 100, 20}, "请输入密码", 10},
  };
  for (const auto& r : rows) {
    ASSERT_NE(nullptr, r.widget) << r.name;
    EXPECT_EQ(QString(r.name), r.widget->objectName());
    EXPECT_EQ(&dlg, r.widget->parentWidget()) << r.name;
    EXPECT_EQ(r.geometry, r.widget->geometry()) << r.name;
    // The rows hold plain QWidget pointers, so the text is read as a Qt property, which works
    // alike for the line edit, buttons and label.
    EXPECT_EQ(u(r.text), r.widget->property("text").toString()) << r.name;
    EXPECT_EQ(r.pointSize, r.widget->font().pointSize()) << r.name;
  }
  // The children in the order the form declares them.
  const QList<QWidget*> children =
      dlg.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  // Stops the test before the indexing below if a widget was added or removed.
  ASSERT_EQ(4, children.size());
  EXPECT_EQ(f->lineEdit_password, children[0]);
  EXPECT_EQ(f->label, children[3]);

  EXPECT_EQ(QLineEdit::Password, f->lineEdit_password->echoMode());
  EXPECT_EQ(u("g"), f->lineEdit_password->toolTip());
  EXPECT_TRUE(f->lineEdit_password->statusTip().isEmpty());
  EXPECT_EQ(u("微软雅黑"), f->label->font().family());
  EXPECT_EQ(75, f->label->font().weight());
  EXPECT_TRUE(f->label->font().bold());
  EXPECT_EQ(Qt::AlignCenter, f->label->alignment());
  EXPECT_EQ(10, dlg.font().pointSize());
}

TEST(CPassValidateDlgTest, IsAnOnTopModalWindowWithoutMinimiseOrMaximise) {
  CPassValidateDlg dlg;
  EXPECT_TRUE(dlg.isWindow());
  // The constructor does not set the modality, so this value has to come from the form.
  EXPECT_EQ(Qt::ApplicationModal, dlg.windowModality());
  const Qt::WindowFlags flags = dlg.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
  EXPECT_EQ(u("请输入密码"), dlg.windowTitle());
  EXPECT_EQ(QSize(300, 160), dlg.size());
  EXPECT_EQ(QSize(200, 160), dlg.minimumSize());
  EXPECT_EQ(QSize(500, 450), dlg.maximumSize());
  // Each side is clamped on its own to the limits above: width 1000 falls to 500 and height 50
  // rises to 160.
  dlg.resize(1000, 50);
  EXPECT_EQ(QSize(500, 160), dlg.size());
}

// Four sends are expected: Return on the empty field, two clicks and the keypad Enter. Repeated
// clicks are not merged, and confirming leaves the text in the field, so the last three carry the
// same password.
TEST(CPassValidateDlgTest, ReturnAndConfirmSendTheTextAsTypedEachTime) {
  CPassValidateDlg dlg;
  QSignalSpy spy(&dlg, &CPassValidateDlg::sig_confirm_click);
  QLineEdit* field = dlg.form()->lineEdit_password;
  // An empty field is sent as it stands: the service decides.
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClicks(field, "s3cret");
  dlg.form()->btn_confirm->click();
  dlg.form()->btn_confirm->click();
  // Key_Enter is the keypad key; QLineEdit emits returnPressed for it as it does for Key_Return.
  QTest::keyClick(field, Qt::Key_Enter);
  ASSERT_EQ(4, spy.count());
  const QStringList sent = {spy[0][0].toString(), spy[1][0].toString(),
                            spy[2][0].toString(), spy[3][0].toString()};
  EXPECT_EQ(QStringList({"", "s3cret", "s3cret", "s3cret"}), sent);
  EXPECT_EQ(u("s3cret"), dlg.password());
}

// The same dialog object is shown again after cancelling, so anything left in the field would be
// put in front of the next password.
TEST(CPassValidateDlgTest, CancelEmptiesAndHidesSoTheNextTryStartsBlank) {
  CPassValidateDlg dlg;
  QSignalSpy spy(&dlg, &CPassValidateDlg::sig_confirm_click);
  dlg.show();
  QTest::keyClicks(dlg.form()->lineEdit_password, "wrong");
  dlg.form()->btn_confirm->click();
  EXPECT_TRUE(dlg.isVisible()) << "confirming waits for the check";
  dlg.form()->btn_cancel->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.password().isEmpty());
  // The one signal is from the confirm click above.
  EXPECT_EQ(1, spy.count()) << "cancelling sent a check";
  dlg.show();
  QTest::keyClicks(dlg.form()->lineEdit_password, "x");
  EXPECT_EQ(u("x"), dlg.password());
  // The owner's way to empty the field, for instance after a wrong password; unlike cancel it does
  // not hide the dialog.
  dlg.clearPassword();
  EXPECT_TRUE(dlg.password().isEmpty());
}

TEST(CPassValidateDlgTest, ThePasswordReachesNoLogAndNoAccessibleText) {
  // Created before the dialog so that messages from its construction are captured too.
  QtLogCapture log;
  CPassValidateDlg dlg;
  dlg.show();
  const QString secret = u("pa55word7");
  QTest::keyClicks(dlg.form()->lineEdit_password, secret);
  dlg.form()->btn_confirm->click();
  // Shows the secret really was typed; without it the checks for its absence could pass on an
  // empty field.
  EXPECT_EQ(secret, dlg.password());
  EXPECT_FALSE(log.all().contains(secret));

  QAccessibleInterface* field =
      QAccessible::queryAccessibleInterface(dlg.form()->lineEdit_password);
  ASSERT_NE(nullptr, field);
  // Tells a screen reader that this is a password field, apart from what text it is given.
  EXPECT_TRUE(field->state().passwordEdit);
  for (QAccessible::Text t : {QAccessible::Name, QAccessible::Value,
                              QAccessible::Description, QAccessible::Help})
    EXPECT_FALSE(field->text(t).contains(secret)) << int(t);
  // The text interface is a second way to the content beside the properties above, and it may be
  // null, in which case there is nothing to check.
  if (QAccessibleTextInterface* text = field->textInterface()) {
    EXPECT_FALSE(text->text(0, text->characterCount()).contains(secret));
  }
}

}  // namespace

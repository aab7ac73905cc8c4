// The client's message box: its fixed layout and flags, what exec answers,
// which buttons show, how it shows a message and how it is dragged.

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "gtest/gtest.h"
#include "shell/msg_box.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

void sendMouse(QWidget* w,
               QEvent::Type type,
               Qt::MouseButton button,
               Qt::MouseButtons held,
               QPoint global) {
  QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global),
                QPointF(global), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST(MsgBoxLayoutTest, PlacesEveryPartAtItsFixedGeometry) {
  MsgBox box(nullptr, "title", "text");
  EXPECT_EQ(QSize(280, 110), box.size());
  EXPECT_EQ(QSize(280, 110), box.minimumSize());
  EXPECT_EQ(QSize(280, 110), box.maximumSize());
  const struct {
    const char* name;
    QWidget* widget;
    QRect geometry;
  } parts[] = {
      {"icon", box.iconLabel(), {20, 20, 36, 36}},
      {"text", box.textLabel(), {75, 30, 180, 45}},
      {"cancel", box.cancelButton(), {120, 75, 70, 25}},
      {"ok", box.confirmButton(), {200, 75, 70, 25}},
  };
  for (const auto& p : parts) {
    EXPECT_EQ(p.geometry, p.widget->geometry()) << p.name;
    EXPECT_EQ(&box, p.widget->parentWidget()) << p.name;
  }
  EXPECT_TRUE(box.iconLabel()->hasScaledContents());
  EXPECT_TRUE(box.textLabel()->wordWrap());
  EXPECT_EQ(Qt::AlignTop, box.textLabel()->alignment());
  EXPECT_EQ(u("确认"), box.confirmButton()->text());
  EXPECT_EQ(u("取消"), box.cancelButton()->text());
  EXPECT_EQ(u("title"), box.windowTitle());
}

TEST(MsgBoxLayoutTest, HasExactlyTheTitleCloseOnTopAndFixedHintsAndIsModal) {
  MsgBox box;
  // Qt adds the system menu wherever a close button is asked for.
  const Qt::WindowFlags hints =
      box.windowFlags() & ~Qt::WindowType_Mask & ~Qt::WindowSystemMenuHint;
  EXPECT_EQ(Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                Qt::MSWindowsFixedSizeDialogHint,
            hints);
  EXPECT_TRUE(box.isWindow());
  EXPECT_TRUE(box.isModal());
  EXPECT_FALSE(box.windowFlags() & Qt::WindowMinMaxButtonsHint);
}

TEST(MsgBoxExecTest, OkGivesOneCancelAndTheCloseButtonZero) {
  const struct {
    const char* name;
    std::function<void(MsgBox&)> act;
    int expected;
  } cases[] = {
      {"ok", [](MsgBox& b) { b.confirmButton()->click(); }, QDialog::Accepted},
      {"cancel", [](MsgBox& b) { b.cancelButton()->click(); },
       QDialog::Rejected},
      {"close button", [](MsgBox& b) { b.close(); }, QDialog::Rejected},
      {"escape",
       [](MsgBox& b) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(&b, &key);
       },
       QDialog::Rejected},
  };
  for (const auto& c : cases) {
    MsgBox box(nullptr, "title", "text");
    QTimer::singleShot(0, &box, [&] { c.act(box); });
    EXPECT_EQ(c.expected, box.exec()) << c.name;
    EXPECT_FALSE(box.isVisible()) << c.name;
  }
}

TEST(MsgBoxButtonsTest, HidesWhatIsAskedAndFocusesCancelAlways) {
  const struct {
    bool hideCancel, hideOk;
  } cases[] = {{true, false}, {false, true}, {false, false}, {true, true}};
  for (const auto& c : cases) {
    MsgBox box(nullptr, "t", "m");
    box.show();
    box.hideButtons(c.hideCancel, c.hideOk);
    const std::string name =
        std::to_string(c.hideCancel) + "," + std::to_string(c.hideOk);
    EXPECT_EQ(c.hideCancel, box.cancelButton()->isHidden()) << name;
    EXPECT_EQ(c.hideOk, box.confirmButton()->isHidden()) << name;
    // Focus goes to Cancel; a hidden Cancel takes none, and OK never does.
    QWidget* const expected = c.hideCancel ? nullptr : box.cancelButton();
    EXPECT_EQ(expected, box.focusWidget()) << name;
  }
}

TEST(MsgBoxTextTest, ShowsMarkupAsTyped) {
  MsgBox box(nullptr, "t", "<b>x</b>");
  EXPECT_EQ(Qt::PlainText, box.textLabel()->textFormat());
  EXPECT_EQ(u("<b>x</b>"), box.text());
  // The tool tip is rich text: the markup reaches it escaped.
  EXPECT_TRUE(box.toolTip().contains("&lt;b&gt;x&lt;/b&gt;"))
      << box.toolTip().toStdString();
  EXPECT_FALSE(box.toolTip().contains("<b>"));
}

TEST(MsgBoxTextTest, KeepsACutMessageWholeInTheNameAndToolTip) {
  QString longText;
  for (int i = 0; i < 12; ++i)
    longText += u("服务器返回了一条很长的错误信息 ");
  longText += u("末尾");
  MsgBox box;
  box.setTitleAndText(u("提示"), longText);
  QLabel* label = box.textLabel();
  const int needed = label->heightForWidth(label->width());
  ASSERT_GT(needed, 45) << "the sample must be cut by the label";
  EXPECT_EQ(QSize(280, 110), box.size());
  EXPECT_EQ(45, label->height());
  EXPECT_EQ(longText, label->accessibleName());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(longText, a->text(QAccessible::Name));
  EXPECT_TRUE(label->toolTip().contains(u("末尾")));
  EXPECT_EQ(label->toolTip(), box.toolTip());
  EXPECT_EQ(u("提示"), box.windowTitle());
}

TEST(MsgBoxTextTest, NamesItsButtonsByTheirTexts) {
  MsgBox box;
  EXPECT_EQ(u("确认"), box.confirmButton()->accessibleName());
  EXPECT_EQ(u("取消"), box.cancelButton()->accessibleName());
}

TEST(MsgBoxDragTest, LeftDragMovesAndRightDragDoesNot) {
  MsgBox box;
  box.move(100, 100);
  const QPoint start = box.pos();
  sendMouse(&box, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
            start + QPoint(10, 10));
  sendMouse(&box, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton,
            start + QPoint(60, 40));
  EXPECT_EQ(start + QPoint(50, 30), box.pos());
  sendMouse(&box, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
            start + QPoint(60, 40));
  sendMouse(&box, QEvent::MouseMove, Qt::NoButton, Qt::NoButton,
            start + QPoint(200, 200));
  EXPECT_EQ(start + QPoint(50, 30), box.pos()) << "moved after release";

  const QPoint here = box.pos();
  sendMouse(&box, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton,
            here + QPoint(5, 5));
  sendMouse(&box, QEvent::MouseMove, Qt::NoButton, Qt::RightButton,
            here + QPoint(80, 80));
  EXPECT_EQ(here, box.pos()) << "a right drag moved the box";
}

TEST(MsgBoxDragTest, ARightPressDuringALeftDragRetakesTheOffset) {
  MsgBox box;
  box.move(100, 100);
  const QPoint start = box.pos();
  sendMouse(&box, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
            start + QPoint(10, 10));
  sendMouse(&box, QEvent::MouseButtonPress, Qt::RightButton,
            Qt::LeftButton | Qt::RightButton, start + QPoint(30, 20));
  sendMouse(&box, QEvent::MouseMove, Qt::NoButton,
            Qt::LeftButton | Qt::RightButton, start + QPoint(130, 70));
  EXPECT_EQ(start + QPoint(100, 50), box.pos());
}

TEST(MyMsgboxTest, IsABareDialogOfItsParent) {
  QWidget parent;
  MyMsgbox box(&parent);
  EXPECT_EQ(&parent, box.parentWidget());
  EXPECT_TRUE(box.isWindow());
  EXPECT_EQ(Qt::Dialog, box.windowType());
  EXPECT_TRUE(box.children().isEmpty());
}

}  // namespace

// The scheduling form and the extension prompt against their object
// tables, and what closing, saving and choosing do to them.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTimeEdit>

#include "gtest/gtest.h"
#include "mainwindow/widgets/edit_meeting.h"
#include "mainwindow/widgets/extend_duration_widget.h"
#include "testing/qt_log_capture.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// A widget's shown text: a group box's title, else its text property.
QString shownText(const QWidget* w) {
  // A group box has no text property, so it has to be told apart first; the fallback would yield
  // an empty string for it.
  if (auto* g = qobject_cast<const QGroupBox*>(w))
    return g->title();
  return w->property("text").toString();
}

// One widget of the expected form: |parent| is the object name of its direct parent, and
// |geometry| is relative to that parent. The comboBox at (140, 50) in the groupBox at (30, 60)
// thus lies at (170, 110) in the form.
struct Row {
  const char* name;
  const char* cls;
  const char* parent;
  QRect geometry;
  // Null where the text is not compared, as for the date, time and combo boxes; an empty string
  // demands an empty text.
  const char* text;
};

// Builds the form without showing it and looks each row up by object name, then compares class,
// parent, geometry and text. The window's own properties come first and the behaviour of the radio
// buttons last.
TEST(CEditMeetingTest, ObjectTreeFollowsTheFormTable) {
  CEditMeeting form;
  const Row rows[] = {
      {"label", "QLabel", "edit_meeting", {50, 20, 72, 15}, "主题："},
      {"lineEdit", "QLineEdit", "edit_meeting", {110, 20, 291, 21}, ""},
      {"groupBox", "QGroupBox", "edit_meeting", {30, 60, 441, 141}, "何时开始"},
      {"label_4", "QLabel", "groupBox", {20, 20, 72, 15}, "开始时间"},
      {"dateEdit", "QDateEdit", "groupBox", {140, 20, 110, 22}, nullptr},
      {"timeEdit", "QTimeEdit", "groupBox", {280, 20, 118, 22}, nullptr},
      {"label_5", "QLabel", "groupBox", {20, 50, 72, 15}, "持续时间"},
      {"comboBox", "QComboBox", "groupBox", {140, 50, 87, 22}, nullptr},
      {"label_7", "QLabel", "groupBox", {230, 50, 41, 21}, "小时"},
      {"comboBox_2", "QComboBox", "groupBox", {280, 50, 87, 22}, nullptr},
      {"label_8", "QLabel", "groupBox", {370, 50, 41, 21}, "分"},
      {"label_6", "QLabel", "groupBox", {20, 80, 72, 15}, "时区"},
      {"pushButton_2",
       "QPushButton",
       "groupBox",
       {140, 80, 181, 28},
       "(GMT+8:00)中国标准时间"},
      {"checkBox", "QCheckBox", "groupBox", {20, 110, 91, 19}, "定时会议"},
      {"groupBox_2",
       "QGroupBox",
       "edit_meeting",
       {30, 220, 441, 81},
       "视频选项"},
      {"label_2", "QLabel", "groupBox_2", {20, 20, 72, 15}, "主持人："},
      {"radioButton", "QRadioButton", "groupBox_2", {110, 20, 115, 19}, "打开"},
      {"radioButton_2",
       "QRadioButton",
       "groupBox_2",
       {240, 20, 115, 19},
       "关闭"},
      {"label_3", "QLabel", "groupBox_2", {20, 50, 72, 15}, "参会者："},
      {"radioButton_3",
       "QRadioButton",
       "groupBox_2",
       {110, 50, 115, 19},
       "打开"},
      {"radioButton_4",
       "QRadioButton",
       "groupBox_2",
       {240, 50, 115, 19},
       "关闭"},
      {"groupBox_3",
       "QGroupBox",
       "edit_meeting",
       {30, 320, 441, 181},
       "会议选项"},
      {"checkBox_2",
       "QCheckBox",
       "groupBox_3",
       {30, 30, 131, 19},
       "设置会议选项"},
      {"checkBox_3",
       "QCheckBox",
       "groupBox_3",
       {30, 60, 201, 19},
       "允许在主持人入会前加入"},
      {"checkBox_4",
       "QCheckBox",
       "groupBox_3",
       {30, 90, 251, 19},
       "使用个人会议ID:XXXXX"},
      {"checkBox_5",
       "QCheckBox",
       "groupBox_3",
       {30, 120, 201, 19},
       "自动录制并保存到本地"},
      {"toolButton",
       "QToolButton",
       "groupBox_3",
       {30, 150, 101, 21},
       "高级设置"},
      {"groupBox_4", "QGroupBox", "edit_meeting", {30, 520, 441, 71}, "日历"},
      {"radioButton_5",
       "QRadioButton",
       "groupBox_4",
       {20, 30, 115, 19},
       "outlook"},
      {"radioButton_6",
       "QRadioButton",
       "groupBox_4",
       {160, 30, 115, 19},
       "google"},
      {"radioButton_9",
       "QRadioButton",
       "groupBox_4",
       {290, 30, 115, 19},
       "其他日历"},
      {"pushButton_save",
       "QPushButton",
       "edit_meeting",
       {380, 610, 93, 28},
       "保存"},
  };
  EXPECT_EQ("edit_meeting", form.objectName());
  EXPECT_EQ("Form", form.windowTitle());
  EXPECT_EQ(QSize(516, 643), form.minimumSize());
  EXPECT_EQ(QSize(516, 643), form.maximumSize());
  EXPECT_EQ(QSizePolicy::Fixed, form.sizePolicy().horizontalPolicy());
  // Without a layout the children keep the geometry that was set for them, so the rows can compare
  // exact rectangles on a window not yet shown.
  EXPECT_EQ(nullptr, form.layout());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
  for (const Row& r : rows) {
    auto* w = form.findChild<QWidget*>(r.name);
    // The lines below dereference |w|, so a missing widget ends the test here with its name.
    ASSERT_NE(nullptr, w) << r.name;
    EXPECT_STREQ(r.cls, w->metaObject()->className()) << r.name;
    EXPECT_EQ(r.parent, w->parentWidget()->objectName()) << r.name;
    EXPECT_EQ(r.geometry, w->geometry()) << r.name;
    if (r.text) {
      EXPECT_EQ(u(r.text), shownText(w)) << r.name;
    }
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      EXPECT_FALSE(radio->isChecked()) << r.name;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      EXPECT_EQ(0, combo->count()) << r.name;
    }
  }
  // The four video buttons are one exclusive set, by their common parent.
  form.findChild<QRadioButton*>("radioButton")->click();
  form.findChild<QRadioButton*>("radioButton_4")->click();
  EXPECT_FALSE(form.findChild<QRadioButton*>("radioButton")->isChecked());
}

// Fills two fields, saves, closes and shows the same object again; the values must last through
// all of it.
TEST(CEditMeetingTest, CloseHidesAndKeepsTheFieldsSaveChangesNothing) {
  CEditMeeting form;
  form.show();
  auto* topic = form.findChild<QLineEdit*>("lineEdit");
  auto* timed = form.findChild<QCheckBox*>("checkBox");
  topic->setText(u("周会"));
  timed->setChecked(true);
  form.findChild<QPushButton*>("pushButton_save")->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(u("周会"), topic->text());
  // QWidget::close() returns false when the close event was not accepted. Together with the next
  // line this pins a handler that refuses the close and hides the window itself.
  EXPECT_FALSE(form.close());
  EXPECT_FALSE(form.isVisible());
  form.show();
  EXPECT_EQ(u("周会"), topic->text());
  EXPECT_TRUE(timed->isChecked());
}

// A shown ExtendDurationWidget whose signals are written down in |answers| in the order they come,
// as "yes 15" or "no". The lambdas hold |this|; the widget member makes the struct impossible to
// copy, so that pointer keeps its target.
struct Prompt {
  Prompt() {
    QObject::connect(&w, &ExtendDurationWidget::sig_btn_extend_Yes,
                     [this](int m) { answers << QString("yes %1").arg(m); });
    QObject::connect(&w, &ExtendDurationWidget::sig_btn_extend_No,
                     [this] { answers << "no"; });
    w.show();
  }
  // radio(15) finds radioButton_minute_15. A number without a button gives null, so callers keep
  // to 0, 15, 30, 45 and 60.
  QRadioButton* radio(int minutes) {
    return w.findChild<QRadioButton*>(
        QString("radioButton_minute_%1").arg(minutes));
  }
  // click() runs the connected slots before it returns, so the answer is in the list when press()
  // is done.
  void press(const char* name) { w.findChild<QPushButton*>(name)->click(); }
  QAbstractButton* checked() {
    return w.findChild<QButtonGroup*>("buttonGroup")->checkedButton();
  }
  ExtendDurationWidget w;
  QStringList answers;
};

TEST(ExtendDurationWidgetTest, ObjectTreeFollowsTheFormTable) {
  Prompt p;
  EXPECT_EQ(u("会议延时"), p.w.windowTitle());
  EXPECT_EQ(QSize(440, 285), p.w.minimumSize());
  EXPECT_EQ(QSize(440, 285), p.w.maximumSize());
  EXPECT_EQ(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Window,
            p.w.windowFlags());
  const struct {
    const char* name;
    const char* cls;
    const char* text;
    // A default QSize is -1 by -1 and thus invalid, which marks a row whose size is not checked.
    QSize fixed;
  } rows[] = {
      {"widget", "QWidget", nullptr, {}},
      {"widget_extend_title", "QWidget", nullptr, {}},
      {"label_extend_title", "QLabel", "会议延时", {}},
      {"pushButton_extend_close", "QPushButton", "", {24, 24}},
      {"widget_3", "QWidget", nullptr, {}},
      {"frame", "QFrame", nullptr, {}},
      {"label_extend_tip1", "QLabel", "10分钟", {}},
      {"label_extend_tip2", "QLabel", "后会议自动结束，请选择延时时间", {}},
      {"widget_6", "QWidget", nullptr, {}},
      {"widget_5", "QWidget", nullptr, {}},
      {"radioButton_minute_0", "QRadioButton", "不延时", {}},
      {"radioButton_minute_15", "QRadioButton", "15分钟", {}},
      {"radioButton_minute_30", "QRadioButton", "30分钟", {}},
      {"radioButton_minute_45", "QRadioButton", "45分钟", {}},
      {"radioButton_minute_60", "QRadioButton", "1小时", {}},
      {"widget_extend_bottom", "QWidget", nullptr, {}},
      {"pushButton_extend_No", "QPushButton", "取消", {130, 42}},
      {"pushButton_extend_Yes", "QPushButton", "确定", {130, 42}},
  };
  for (const auto& r : rows) {
    auto* w = p.w.findChild<QWidget*>(r.name);
    ASSERT_NE(nullptr, w) << r.name;
    EXPECT_STREQ(r.cls, w->metaObject()->className()) << r.name;
    if (r.text) {
      EXPECT_EQ(u(r.text), shownText(w)) << r.name;
    }
    if (r.fixed.isValid()) {
      EXPECT_EQ(r.fixed, w->minimumSize()) << r.name;
      EXPECT_EQ(r.fixed, w->maximumSize()) << r.name;
    }
  }
  EXPECT_EQ(52, p.w.findChild<QWidget*>("widget_extend_title")->height());
  EXPECT_EQ(60, p.w.findChild<QWidget*>("widget_extend_bottom")->height());
  const struct {
    const char* name;
    int spacing;
    // Left, top, right, bottom: {50, 0, 50, 0} insets both sides by 50 and nothing above or below.
    QMargins margins;
  } layouts[] = {
      {"verticalLayout_2", 0, {0, 0, 0, 10}},
      {"verticalLayout", 0, {0, 0, 0, 0}},
      {"verticalLayout_3", 6, {0, 0, 0, 0}},
      {"horizontalLayout_3", 60, {50, 0, 50, 0}},
      {"horizontalLayout_4", 0, {50, 0, 50, 0}},
      {"horizontalLayout_2", 40, {0, 0, 0, 10}},
  };
  for (const auto& l : layouts) {
    auto* layout = p.w.findChild<QLayout*>(l.name);
    ASSERT_NE(nullptr, layout) << l.name;
    EXPECT_EQ(l.spacing, layout->spacing()) << l.name;
    EXPECT_EQ(l.margins, layout->contentsMargins()) << l.name;
  }
  auto* group = p.w.findChild<QButtonGroup*>("buttonGroup");
  ASSERT_NE(nullptr, group);
  EXPECT_TRUE(group->exclusive());
  // clearChoice() walks the group's buttons, so a radio button outside the group would keep its
  // check after a close.
  EXPECT_EQ(5, group->buttons().size());
  EXPECT_EQ(nullptr, group->checkedButton());
}

// Each case clicks its buttons in order and then OK. The last click wins, as {45, 30} gives "yes
// 30"; no click at all gives "yes 0", the same answer as the button for no extension.
TEST(ExtendDurationWidgetTest, OkSendsTheCheckedChoice) {
  const struct {
    std::vector<int> clicks;
    const char* answer;
  } cases[] = {
      {{}, "yes 0"},        {{30, 0}, "yes 0"}, {{15}, "yes 15"},
      {{45, 30}, "yes 30"}, {{60}, "yes 60"},   {{0, 45}, "yes 45"},
  };
  for (const auto& c : cases) {
    Prompt p;
    QtLogCapture log;
    for (int m : c.clicks)
      p.radio(m)->click();
    p.press("pushButton_extend_Yes");
    EXPECT_EQ(QStringList{c.answer}, p.answers);
    EXPECT_FALSE(p.w.isVisible());
    // mid(4) drops "yes ", so "yes 15" searches for 15 after the label. The label has two spaces
    // at its end: one from the logged literal and one that qDebug puts between items.
    EXPECT_EQ(
        1, log.count(QString("m_selectMinute2:  ") + QString(c.answer).mid(4)))
        << log.all().toStdString();
  }
}

// Uses one prompt for several showings: after OK with 30, and after 15 left unanswered by a plain
// close, it must come up with nothing checked.
TEST(ExtendDurationWidgetTest, APromptShownAgainShowsNoStaleChoice) {
  Prompt p;
  p.radio(30)->click();
  p.press("pushButton_extend_Yes");
  p.w.show();
  EXPECT_EQ(nullptr, p.checked());
  p.press("pushButton_extend_Yes");
  p.w.show();
  p.radio(15)->click();
  // A direct close() emits no signal, which is why the list below has three answers and not four.
  p.w.close();
  p.w.show();
  EXPECT_EQ(nullptr, p.checked());
  p.press("pushButton_extend_Yes");
  EXPECT_EQ((QStringList{"yes 30", "yes 0", "yes 0"}), p.answers);
}

// With 45 checked, either button must give a single "no", hide the window and leave nothing
// checked for the next showing.
TEST(ExtendDurationWidgetTest, CloseButtonIsCancel) {
  for (const char* button :
       {"pushButton_extend_No", "pushButton_extend_close"}) {
    Prompt p;
    p.radio(45)->click();
    p.press(button);
    EXPECT_EQ(QStringList{"no"}, p.answers) << button;
    EXPECT_FALSE(p.w.isVisible()) << button;
    p.w.show();
    EXPECT_EQ(nullptr, p.checked()) << button;
  }
}

// Sends the event straight to |w| and returns after it is handled. The local position is computed
// from where the window is at that moment, so the caller gives screen positions only. A release
// carries no buttons.
void sendMouse(QWidget* w, QEvent::Type type, QPoint global) {
  QMouseEvent e(
      type, w->mapFromGlobal(global), global,
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
      Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST(ExtendDurationWidgetTest, DraggingKeepsTheGrabbedPointUnderTheCursor) {
  Prompt p;
  p.w.move(100, 100);
  sendMouse(&p.w, QEvent::MouseButtonPress, {130, 140});
  sendMouse(&p.w, QEvent::MouseMove, {200, 250});
  // The press at (130, 140) on a window at (100, 100) grabs the point (30, 40). With the cursor at
  // (200, 250) the window must go to (170, 210).
  EXPECT_EQ(QPoint(170, 210), p.w.pos());
  sendMouse(&p.w, QEvent::MouseMove, {90, 60});
  EXPECT_EQ(QPoint(60, 20), p.w.pos());
  sendMouse(&p.w, QEvent::MouseButtonRelease, {90, 60});
  // A move whose press was not seen starts the drag where it is.
  sendMouse(&p.w, QEvent::MouseMove, {300, 300});
  EXPECT_EQ(QPoint(60, 20), p.w.pos());
  // The move before took hold at (240, 280) inside the window at (60, 20), so a step of (10, 5)
  // moves the window by the same amount.
  sendMouse(&p.w, QEvent::MouseMove, {310, 305});
  EXPECT_EQ(QPoint(70, 25), p.w.pos());
}

}  // namespace

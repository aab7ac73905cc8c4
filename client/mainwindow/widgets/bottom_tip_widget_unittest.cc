// The invitation pop-up: one signal per answer whatever ends it, silent
// notices, a second invitation over the first, the keys it takes, the one
// visible detail line and dragging.

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "gtest/gtest.h"
#include "mainwindow/widgets/bottom_tip_widget.h"
#include "mainwindow/widgets/testing/manual_popup_timer.h"
#include "mainwindow/widgets/testing/recording_ringer.h"
#include "shell/app_dir.h"
#include "ui_BottomTipWidget.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The fixed topic and the count of 4 turn up again in the label texts that the detail line test
// expects.
ConferenceBriefInfo invitation(const QString& creator, const QString& name) {
  ConferenceBriefInfo info;
  info.ConfID = "c-" + creator;
  info.Topic = "Planning";
  info.Creater = creator;
  info.CreaterName = name;
  info.MemNum = 4;
  info.State = 1;
  return info;
}

// The cast holds only for a pop-up built with a ManualPopupTimer, as the fixture's is; one from
// instance() has a different timer.
void fire(BottomTipWidget& popup) {
  static_cast<ManualPopupTimer*>(popup.timeoutTimer())->fire();
}

class BottomTipWidgetTest : public testing::Test {
 protected:
  // Members are built in the order of their declaration, not of this list. ring_ comes first
  // because the ringer keeps writing to it, and the pop-up comes before the spies that connect to
  // it. Destruction runs the other way, so ring_ outlives the ringer.
  BottomTipWidgetTest()
      : timer_(new ManualPopupTimer),
        popup_(std::make_unique<RecordingRinger>(&ring_), timer_),
        accepts_(&popup_, &BottomTipWidget::signal_Accept),
        rejects_(&popup_, &BottomTipWidget::signal_Reject),
        closes_(&popup_, &BottomTipWidget::signal_Close) {}

  // As the join page shows an invitation.
  void invite(const QString& creator = "alice", const QString& name = "Alice") {
    popup_.setTitle(name + u("邀请您参加会议"));
    popup_.setTipType(BottomTipWidget::TipInvite);
    popup_.setMeetingInfo(invitation(creator, name));
    popup_.setButtonTexts(u("确定"), u("取消"));
    popup_.showPopup();
  }

  // The signals so far, as "accept 5" and the like.
  QStringList signals_() const {
    // Grouped by kind, not by time: all accepts come first, then the rejects, then the closes. The
    // number is the enum's value, so TipInvite reads as 5.
    QStringList out;
    for (const QList<QVariant>& call : accepts_)
      out << "accept " + QString::number(call[0].toInt());
    for (const QList<QVariant>& call : rejects_)
      out << "reject " + QString::number(call[0].toInt());
    for (const QList<QVariant>& call : closes_)
      out << "close " + QString::number(call[0].toInt());
    return out;
  }

  void fireTimer() { fire(popup_); }

  QStringList ring_;
  ManualPopupTimer* timer_;  // owned by the pop-up
  BottomTipWidget popup_;
  QSignalSpy accepts_, rejects_, closes_;
};

// The title's close button rejects like the cancel button; only closing the window itself gives
// signal_Close. Enter and Return are separate key codes, so both are tried.
TEST_F(BottomTipWidgetTest, EachAnswerGivesExactlyOneSignal) {
  const struct {
    const char* name;
    std::function<void(BottomTipWidget&)> answer;
    const char* signal;
  } cases[] = {
      {"accept button", [](BottomTipWidget& p) { p.form()->okBtn->click(); },
       "accept 5"},
      {"Enter", [](BottomTipWidget& p) { QTest::keyClick(&p, Qt::Key_Enter); },
       "accept 5"},
      {"Return", [](BottomTipWidget& p) { QTest::keyClick(&p, Qt::Key_Return); },
       "accept 5"},
      {"reject button", [](BottomTipWidget& p) { p.form()->cancelBtn->click(); },
       "reject 5"},
      {"Escape", [](BottomTipWidget& p) { QTest::keyClick(&p, Qt::Key_Escape); },
       "reject 5"},
      {"title close", [](BottomTipWidget& p) { p.form()->btn_tip_close->click(); },
       "reject 5"},
      {"time-out", [](BottomTipWidget& p) { fire(p); }, "reject 5"},
      {"system close", [](BottomTipWidget& p) { p.close(); }, "close 5"},
  };
  for (const auto& c : cases) {
    // One pop-up serves all the cases, so what the last case recorded has to go before the next
    // invitation.
    accepts_.clear();
    rejects_.clear();
    closes_.clear();
    ring_.clear();
    invite();
    ASSERT_TRUE(popup_.isVisible());
    EXPECT_TRUE(popup_.timeoutTimer()->isActive());
    c.answer(popup_);
    EXPECT_EQ(signals_(), QStringList{c.signal}) << c.name;
    EXPECT_FALSE(popup_.isVisible()) << c.name;
    EXPECT_FALSE(popup_.timeoutTimer()->isActive()) << c.name;
    // The signal still carried 5 although the type is back to none: answer() copies the type
    // before it clears it.
    EXPECT_EQ(popup_.tipType(), BottomTipWidget::TipNone) << c.name;
    // The whole list is compared, so a second play or a second stop would fail as well.
    EXPECT_EQ(ring_, QStringList({"play " + getAppDir() + "Ring.wav 30", "stop"})) << c.name;
  }
}

// The list has a single entry, so showing the pop-up must not start the timer a second time.
TEST_F(BottomTipWidgetTest, InvitationsTimeOutAfter59Seconds) {
  invite();
  EXPECT_EQ(timer_->starts, QList<int>{59000});
}

// Tests the real timer, which the other tests replace with one fired by hand.
TEST(BottomTipWidgetTimerTest, TheClientsTimerIsSingleShot) {
  QtPopupTimer timer;
  QSignalSpy fired(&timer, &PopupTimer::timeout);
  timer.start(1);
  EXPECT_TRUE(timer.isActive());
  ASSERT_TRUE(fired.wait(5000));
  EXPECT_FALSE(timer.isActive());
  // A minute is far longer than the test takes, so only stop() can have ended this run.
  timer.start(60000);
  timer.stop();
  EXPECT_FALSE(timer.isActive());
}

// Each way to end a notice goes through answer(), which returns before it emits when the type is
// TipNotice.
TEST_F(BottomTipWidgetTest, NoticesAreSilentWhateverEndsThem) {
  const std::function<void(BottomTipWidget&)> ends[] = {
      [](BottomTipWidget& p) { p.form()->okBtn->click(); },
      [](BottomTipWidget& p) { p.form()->cancelBtn->click(); },
      [](BottomTipWidget& p) { fire(p); },
      [](BottomTipWidget& p) { p.close(); },
  };
  for (const auto& end : ends) {
    popup_.setTipType(BottomTipWidget::TipNotice);
    popup_.showText(u("会议已结束"));
    popup_.showPopup();
    EXPECT_EQ(popup_.form()->stackedWidget->currentWidget(), popup_.form()->textPage);
    // Only the last start counts here, because the list grows by one with each pass of the loop.
    EXPECT_EQ(timer_->starts.last(), 3500);
    end(popup_);
    EXPECT_FALSE(popup_.isVisible());
  }
  EXPECT_EQ(signals_(), QStringList());
  // Filtered for "play" because answer() stops the ringer even after a notice that never rang, so
  // the list is not empty.
  EXPECT_EQ(ring_.filter("play"), QStringList());
}

TEST_F(BottomTipWidgetTest, ASecondInvitationRestartsAndReplacesTheFirst) {
  invite("alice", "Alice");
  // Taken as a copy now, since the second invitation puts another picture into the same label.
  const QImage firstAvatar = popup_.form()->headIconLbl->pixmap(Qt::ReturnByValue).toImage();
  invite("bob", "Bob");
  // Setting the type again starts the timer anew, so the second invitation gets its full 59
  // seconds and not the rest of the first one's.
  EXPECT_EQ(timer_->starts, QList<int>({59000, 59000}));
  EXPECT_TRUE(timer_->isActive());
  EXPECT_EQ(popup_.form()->secondTipLbl->text(), u("主持人:Bob"));
  EXPECT_EQ(popup_.form()->label_title->text(), u("Bob邀请您参加会议"));
  EXPECT_NE(popup_.form()->headIconLbl->pixmap(Qt::ReturnByValue).toImage(), firstAvatar);
  fireTimer();
  // The first invitation is replaced without an answer: two invitations and one time-out give one
  // reject, not two.
  EXPECT_EQ(signals_(), QStringList{"reject 5"});
}

// The keys go to the pop-up itself and not to a button, so Space presses nothing. An unknown key
// must neither answer nor hide the window.
TEST_F(BottomTipWidgetTest, OtherKeysAreIgnored) {
  invite();
  for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Tab, Qt::Key_F4, Qt::Key_Backspace})
    QTest::keyClick(&popup_, key);
  EXPECT_TRUE(popup_.isVisible());
  EXPECT_EQ(signals_(), QStringList());
}

TEST_F(BottomTipWidgetTest, OnlyTheHostLineShowsUnderTheTitle) {
  // The pop-up has to be shown first: isVisible() is false for every child of a hidden window,
  // which would make the two EXPECT_FALSE checks below pass for nothing.
  invite("alice", "Alice");
  const Ui::BottomTipWidget* f = popup_.form();
  EXPECT_EQ(f->stackedWidget->currentWidget(), f->detailPage);
  EXPECT_TRUE(f->secondTipLbl->isVisible());
  EXPECT_FALSE(f->firstTipLbl->isVisible());
  EXPECT_FALSE(f->thirdTipLbl->isVisible());
  EXPECT_EQ(f->secondTipLbl->text(), u("主持人:Alice"));
  // The hidden lines are filled all the same, so their texts can be checked.
  EXPECT_EQ(f->firstTipLbl->text(), u("会议主题：Planning"));
  EXPECT_EQ(f->thirdTipLbl->text(), u("参会人数:4"));
  // setMeetingInfo asks for a square as wide as the label, so this also fixes the label's width at
  // 70.
  EXPECT_EQ(f->headIconLbl->pixmap(Qt::ReturnByValue).size(), QSize(70, 70));
}

// In a QLabel's default format these strings would be taken for rich text. The format is checked
// and not the text, because text() returns the same string either way.
TEST_F(BottomTipWidgetTest, ServiceTextsArePlainText) {
  popup_.setTitle("<img src=x.png>");
  popup_.setMeetingInfo(invitation("<b>c</b>", "<img src=y.png>"));
  popup_.showText("<i>n</i>");
  const Ui::BottomTipWidget* f = popup_.form();
  for (QLabel* label : {f->label_title, f->secondTipLbl, f->firstTipLbl, f->thirdTipLbl,
                        f->tipTextLabel})
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// With no invitation open the type is TipNone, which answer() does not filter out, so a listener
// has to expect 0.
TEST_F(BottomTipWidgetTest, AnAnswerWithoutInvitationCarriesZero) {
  popup_.form()->okBtn->click();
  popup_.form()->cancelBtn->click();
  EXPECT_EQ(signals_(), QStringList({"accept 0", "reject 0"}));
}

TEST_F(BottomTipWidgetTest, WindowStaysOutOfTheWindowManagersWay) {
  const Qt::WindowFlags flags = popup_.windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::BypassWindowManagerHint);
  // Qt::Tool is made of several bits and shares one with every other kind of window, so the test
  // compares all of them where a plain "and" would nearly always be true.
  EXPECT_EQ(flags & Qt::Tool, Qt::Tool);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(popup_.size(), QSize(440, 300));
}

TEST_F(BottomTipWidgetTest, DraggingMovesThePopup) {
  invite();
  popup_.move(100, 100);
  // The pop-up's handlers read the global position, so the points below are screen coordinates and
  // stay valid while the window moves.
  auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent e(type, popup_.mapFromGlobal(global), global, Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&popup_, &e);
  };
  // Pressed 20 right of and 10 below the corner at (100, 100). The drag keeps that offset: the
  // pointer at (170, 140) puts the corner at (150, 130), and at (180, 150) it is (160, 140).
  send(QEvent::MouseButtonPress, QPoint(120, 110), Qt::LeftButton);
  send(QEvent::MouseMove, QPoint(170, 140), Qt::LeftButton);
  EXPECT_EQ(popup_.pos(), QPoint(150, 130));
  send(QEvent::MouseMove, QPoint(180, 150), Qt::LeftButton);
  EXPECT_EQ(popup_.pos(), QPoint(160, 140));
  send(QEvent::MouseButtonRelease, QPoint(180, 150), Qt::NoButton);
  // Letting go at the last point must not move the window again.
  EXPECT_EQ(popup_.pos(), QPoint(160, 140));
}

// This pop-up has the default ringer and timer. It is never shown here, so nothing rings.
TEST(BottomTipWidgetInstanceTest, IsOneForTheProgram) {
  EXPECT_EQ(BottomTipWidget::instance(), BottomTipWidget::instance());
  EXPECT_EQ(BottomTipWidget::instance()->parent(), nullptr);
}

}  // namespace

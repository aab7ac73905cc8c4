// Invitations reach the pop-up from an agent's thread by queued signals
// while the pop-up times out and answers on the GUI thread.

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "gtest/gtest.h"
#include "mainwindow/widgets/bottom_tip_widget.h"
#include "mainwindow/widgets/testing/manual_popup_timer.h"
#include "mainwindow/widgets/testing/recording_ringer.h"
#include "testing/thread_handover.h"
#include "ui_BottomTipWidget.h"

namespace {

// Stands for the conference agent: its records come from its own thread.
class InvitingAgent : public QObject {
  Q_OBJECT

 public:
  // Has to run on the agent's thread, so that the signal is emitted there. The creator repeats
  // every three calls while the name is new each time: n = 4 gives "creator1" and "Creator 4".
  void invite(int n) {
    ConferenceBriefInfo info;
    info.ConfID = QString::number(n);
    info.Creater = "creator" + QString::number(n % 3);
    info.CreaterName = "Creator " + QString::number(n);
    info.Topic = "Topic " + QString::number(n);
    info.State = 1;
    Q_EMIT sig_invited(info);
  }

 Q_SIGNALS:
  void sig_invited(ConferenceBriefInfo info);
};

TEST(BottomTipWidgetThreadTest, InvitationsFromAnAgentThreadAreAnsweredOnceEach) {
  // A queued signal copies its argument through the meta-type system, which has to know the record
  // type first.
  qRegisterMetaType<ConferenceBriefInfo>();
  QStringList ring;
  ManualPopupTimer* timer = new ManualPopupTimer;
  BottomTipWidget popup(std::make_unique<RecordingRinger>(&ring), timer);
  QSignalSpy accepts(&popup, &BottomTipWidget::signal_Accept);
  QSignalSpy rejects(&popup, &BottomTipWidget::signal_Reject);
  QSignalSpy closes(&popup, &BottomTipWidget::signal_Close);

  QThread worker;
  InvitingAgent agent;
  agent.moveToThread(&worker);
  int shown = 0;
  // With the pop-up as context object the lambda runs on the pop-up's thread, so it may touch
  // widgets and count without a lock.
  QObject::connect(&agent, &InvitingAgent::sig_invited, &popup,
                   [&](ConferenceBriefInfo info) {
                     popup.setTitle(info.CreaterName);
                     popup.setTipType(BottomTipWidget::TipInvite);
                     popup.setMeetingInfo(info);
                     popup.showPopup();
                     ++shown;
                   });
  worker.start();

  const int kInvitations = 30;
  for (int n = 0; n < kInvitations; ++n) {
    runOnThread(&worker, [&agent, n] { agent.invite(n); });
    // Waiting runs the event loop, which delivers the queued call. Each invitation is thus on show
    // before it is answered and before the next one is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown == n + 1; }, 5000)) << n;
    EXPECT_EQ(popup.form()->secondTipLbl->text(),
              QString::fromUtf8("主持人:Creator ") + QString::number(n));
    // Of every three invitations one times out, one is accepted and one is rejected. A time-out
    // counts as a reject, so 30 invitations give 10 accepts and 20 rejects.
    switch (n % 3) {
      case 0:
        timer->fire();
        break;
      case 1:
        popup.form()->okBtn->click();
        break;
      default:
        popup.form()->cancelBtn->click();
        break;
    }
  }
  // The thread must have ended before its QThread object is destroyed at the end of the test.
  worker.quit();
  worker.wait();
  EXPECT_EQ(accepts.count(), kInvitations / 3);
  EXPECT_EQ(rejects.count(), kInvitations - kInvitations / 3);
  EXPECT_EQ(closes.count(), 0);
  // One stop per answer: neither showing an invitation nor setting its type stops the ringer.
  EXPECT_EQ(ring.count("stop"), kInvitations);
}

}  // namespace

#include "bottom_tip_widget_thread_unittest.moc"

// Conference information reaches the panel from the agent's thread by
// queued signals while the host edits on the GUI thread, and the edits go
// back to a receiver on that thread.

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include "gtest/gtest.h"
#include "panels/conf_topics.h"
#include "panels/ppc_info.h"
#include "testing/thread_handover.h"

namespace {

// Stands for the conference agent: notices come from its own thread, and
// it takes the panel's edits there.
class ConfAgent : public QObject {
  Q_OBJECT

 public:
  void notify(int n) {
    Agent_ConfInfo info;
    info.confId = "900100";
    info.field2 = "Weekly " + QString::number(n);
    setConfTopicsText(&info, writeConfTopics({"t" + QString::number(n)}));
    Q_EMIT sig_confInfo(info);
  }
  // Read on the agent's thread only.
  QStringList received;

 public Q_SLOTS:
  void onUpdate(UpdateReserveConfInfo update) {
    if (QThread::currentThread() != thread())
      ADD_FAILURE() << "update taken on the wrong thread";
    received << update.confTopic;
  }

 Q_SIGNALS:
  void sig_confInfo(Agent_ConfInfo info);
};

TEST(ConfInfoPanelThreadTest, NoticesFromTheAgentThreadMeetTheHostsEdits) {
  registerConferenceResultTypes();
  registerUpdateReserveConfInfoMetaType();
  PPC_Info* panel = new PPC_Info;
  panel->setEditable(true);
  panel->show();

  QThread worker;
  ConfAgent agent;
  agent.moveToThread(&worker);
  int delivered = 0;
  QObject::connect(&agent, &ConfAgent::sig_confInfo, panel, [&](Agent_ConfInfo info) {
    panel->setConfInfo(info);
    ++delivered;
  });
  QObject::connect(panel, &PPC_Info::sig_updateConfInfo, &agent, &ConfAgent::onUpdate);
  worker.start();

  QPushButton* editButton = panel->findChild<QPushButton*>("btn_conf_issue_edit");
  QLineEdit* first = panel->findChild<QLineEdit*>("edt_conf_issue1");
  // The panel opens on the conference's information.
  runOnThread(&worker, [&agent] { agent.notify(-1); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == 1; }, 5000));
  const int kNotices = 20;
  for (int n = 0; n < kNotices; ++n) {
    // The notice is on its way while the host types.
    runOnThread(&worker, [&agent, n] { agent.notify(n); });
    editButton->click();
    first->setText("edit " + QString::number(n));
    first->setModified(true);
    editButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == n + 2; }, 5000)) << n;
    EXPECT_EQ(confTopicsText(panel->confInfo()), writeConfTopics({"t" + QString::number(n)}));
  }
  QStringList received;
  runOnThread(&worker, [&] { received = agent.received; });
  worker.quit();
  worker.wait();
  ASSERT_EQ(received.size(), kNotices);
  for (int n = 0; n < kNotices; ++n)
    EXPECT_EQ(received[n], writeConfTopics({"edit " + QString::number(n)}));
  delete panel;
}

}  // namespace

#include "ppc_info_thread_unittest.moc"

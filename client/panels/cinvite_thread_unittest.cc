// The service's replies come from the HTTP thread as queued signals while
// the invitations' time limits fire and the user clears the results on
// the GUI thread.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <atomic>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_records.h"
#include "http/http_sender.h"
#include "panels/cinvite_page.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/qt_wait.h"
#include "testing/thread_handover.h"

namespace {

TEST(CinvitePageThreadTest, RepliesFromTheHttpThreadMeetTimersAndClearing) {
  // Queued signals copy their arguments into events, which needs the record types registered with
  // Qt first.
  registerHttpMetaTypes();
  ParamInfo p;
  p.is_meeting_code_on = false;
  p.is_host_invite_device_on = true;
  CSettingManager::instance()->updateRoomParams(p);
  FakeRoomWindow room;
  room.host = true;
  CinvitePage page("https://meet.example.com", "123", &room);
  page.setIntervalScale(0.0005);  // 60 s -> 30 ms
  page.show();
  InviteTypes types;
  types.types = {{"sip", 2}};
  page.slot_update_types(true, types);
  auto* combo = page.findChild<QComboBox*>("comboBox_inviteType");
  combo->setCurrentIndex(0);

  QStringList keys;
  // The lambda runs directly inside the emit, so a key is in the list as soon as the page sends
  // its request.
  QObject::connect(HttpSender::instance(), &HttpSender::sig_inviteDevice,
                   [&](QString, QString, QString, QString key, QString, QString) { keys << key; });

  // The HTTP side answers every call key it is handed, from its thread.
  QThread http;
  http.start();
  std::atomic<int> answered{0};
  auto answer = [&](const QString& key, int status) {
    // Key and status are copied because the lambda runs later, on the other thread; the counter is
    // shared and outlives it, as the thread is joined below.
    postToThread(&http, [key, status, &answered] {
      InviteDevice reply;
      reply.call_id = key;
      reply.status = status;
      Q_EMIT CHttpHandle::instance()->sig_invite_device(true, reply);
      ++answered;
    });
  };

  auto* address = page.findChild<QLineEdit*>("lineEdit_inviteAddr");
  auto* results = page.findChild<QListWidget*>("list_invite_result");
  int asked = 0;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 5; ++i) {
      address->setText(QString("u%1x%2@b.c").arg(round).arg(i));
      page.findChild<QPushButton*>("btn_call")->click();
    }
    for (int i = keys.size() - 5; i < keys.size(); ++i) {
      // Statuses 0, 1 and 2 take turns.
      answer(keys[i], i % 3);
      ++asked;
    }
    // Every fourth round waits 40 ms, past the 30 ms limit, so timers fire; the 5 ms rounds leave
    // calls open when results are cleared.
    QTest::qWait(round % 4 == 0 ? 40 : 5);
    if (round % 3 == 2)
      page.findChild<QPushButton*>("btn_clear_result")->click();
  }
  EXPECT_TRUE(waitForEqual([&] { return answered.load(); }, asked, 5000));
  // The counter rises on the HTTP thread; this wait lets replies still queued for the page and the
  // last limits run.
  QTest::qWait(60);
  http.quit();
  http.wait();
  EXPECT_EQ(keys.size(), 100);
  // The last clearing is in round 17, so rounds 18 and 19 leave 10 rows; 15 allows one round more.
  EXPECT_LE(results->count(), 15);
  CSettingManager::instance()->updateRoomParams(ParamInfo());
}

}  // namespace

// The live page while the web service's results come from the HTTP thread:
// its own answers from the scripted service's thread and other
// requesters' results from a second thread, as the user shows, starts and
// stops the broadcast on the GUI thread.

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <future>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "panels/clive_page.h"
#include "panels/testing/panels_test_util.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/scripted_http_handle.h"
#include "testing/thread_handover.h"

namespace {

TEST(CLivePageThreadTest,
     ResultsFromTheHttpThreadMeetShowingAndTheControlButton) {
  CSettingManager* settings = CSettingManager::instance();
  settings->SetRoomID("8800123");
  ParamInfo p;
  p.is_host_have_liver = true;
  settings->updateRoomParams(p);
  FakeRoomWindow room;
  room.host = true;
  room.userId = "alice";
  room.focusVideoId = "alice@20_cam0";

  ScriptedHttpHandle scripted;
  GetRoomLiveRespond running;
  running.ret = 0;
  running.lives << LiveStreamInfo{"live-3", "", "rtmp://play/live-3",
                                  "http://play/live-3.m3u8"};
  scripted.answerLiveByRoom(running);
  scripted.answerDestroyLive(0);
  GetDefPubUrlRespond defaults;
  defaults.ret = 0;
  defaults.rtmpurl = "rtmp://play/d";
  scripted.answerDefPubUrl(defaults);
  CreateLiveRespond created;
  created.ret = 0;
  created.id = "live-4";
  created.rtmp_url = "rtmp://play/live-4";
  scripted.answerCreateLive(created);

  CLivePage page(&room);
  // Other windows' requests answered meanwhile: another room's list, and
  // results of kinds the page may have outstanding.
  QThread other;
  other.start();
  std::atomic<bool> done{false};
  std::atomic<int> foreign{0};
  std::promise<void> firstForeign;
  postToThread(&other, [&] {
    GetRoomLiveRespond elsewhere;
    elsewhere.ret = 0;
    elsewhere.lives << LiveStreamInfo{"live-x", "9900", "rtmp://x", ""};
    while (!done.load() && foreign.load() < 3000) {
      Q_EMIT CHttpHandle::instance()->sig_getlive_by_roomid(true, elsewhere);
      if (++foreign == 1)
        firstForeign.set_value();
      QThread::yieldCurrentThread();
    }
  });
  // A loaded machine may start the other thread only after the user's last
  // step: the steps begin once its results are coming.
  EXPECT_EQ(std::future_status::ready,
            firstForeign.get_future().wait_for(std::chrono::seconds(10)));

  auto* control = page.findChild<QToolButton*>("btn_liveContrl");
  int queries = 0;
  for (int round = 0; round < 300; ++round) {
    if (page.liveRecord().id.isEmpty())
      ++queries;
    page.showPage();
    if (round % 3 == 0)
      scripted.drain();
    QCoreApplication::processEvents();
    switch (round % 4) {
      case 0:
        control->click();  // stops when live, asks for the address else
        break;
      case 1:
        page.findChild<QPushButton*>("btn_confirm")->click();
        break;
      case 2:
        page.hide();
        break;
      default:
        break;
    }
    QCoreApplication::processEvents();
  }
  done = true;
  other.quit();
  other.wait();
  scripted.drain();
  QCoreApplication::processEvents();

  EXPECT_GT(foreign.load(), 0);
  // The broadcast came and went many times.
  EXPECT_GT(scripted.journal("create_live").size(), 10);
  EXPECT_GT(scripted.journal("destroy_live").size(), 10);
  EXPECT_EQ(queries, scripted.journal("live_by_room").size());
  // The page shows what it holds.
  EXPECT_EQ(page.isLive(), control->text() == u8("停止直播"));
  EXPECT_EQ(page.isLive() ? 1 : 0,
            page.findChild<QStackedWidget*>("stackedWidget")->currentIndex());
  EXPECT_EQ(page.isLive(), !page.liveRecord().id.isEmpty());
  EXPECT_NE("live-x", page.liveRecord().id);
  settings->updateRoomParams(ParamInfo());
}

}  // namespace

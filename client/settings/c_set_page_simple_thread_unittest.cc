// The page's other threads at work while it closes: the log packer zips on
// the zip thread and the web-service replies come from the HTTP side while
// the page resets and goes; the RTSP player reports and draws pictures
// into the preview's render from its own thread while the preview stops.
// Nothing reaches a page or preview that is gone.

#include <atomic>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "settings/c_set_page_simple.h"
#include "shell/client_log.h"
#include "shell/log_handle.h"
#include "shell/setting_manager.h"
#include "testing/fake_rtsp_client.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"
#include "testing/recording_render_view.h"

namespace {

class SetPageSimpleThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(logFolderPath());
    QFile log(logFolderPath() + "today.log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(QByteArray(64 * 1024, 'x'));
    log.close();
    const QString ini = dir.filePath("setting.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[setting]\nrtspDevAddr=rtsp://127.0.0.1:9/t\n");
    f.close();
    settings = std::make_unique<CSettingManager>(ini, &engine);
    settings->load();
  }
  std::unique_ptr<CSetPageSimple> makePage() {
    auto page = std::make_unique<CSetPageSimple>(settings.get());
    page->setRtspFactory(
        {[this] {
           client = new FakeRtspClient(rtsp);
           return static_cast<vexo::nyx::RtspClient*>(client);
         },
         [this](vexo::nyx::RtspClient* c) {
           vexo::nyx::RtspClient::destroy(c);
           client = nullptr;
         }});
    page->show();
    return page;
  }
  static void send(CSetPageSimple* page) {
    page->findChild<QRadioButton*>("radioButton_1")->setCheckable(true);
    page->findChild<QRadioButton*>("radioButton_1")->setChecked(true);
    page->findChild<QTextEdit*>("textEdit_feedback")->setPlainText("t");
    page->slot_commitFeedback();
  }

  QTemporaryDir dir;
  RecordingEngineFace engine;
  std::unique_ptr<CSettingManager> settings;
  RecordingBoxPresenter boxes;
  RecordingRenderViews views;
  std::shared_ptr<FakeRtspClient::Record> rtsp =
      std::make_shared<FakeRtspClient::Record>();
  FakeRtspClient* client = nullptr;
};

TEST_F(SetPageSimpleThreadTest, PackerAndRepliesWhileThePageCloses) {
  for (int round = 0; round < 10; ++round) {
    auto page = makePage();
    int uploads = 0;
    QObject::connect(HttpSender::instance(),
                     &HttpSender::sig_http_UploadLog_request, page.get(),
                     [&uploads] { ++uploads; });
    send(page.get());
    // Replies queued from another thread, as the HTTP thread sends them.
      std::thread http([round] {
      Q_EMIT CHttpHandle::instance()->sig_feedback_respond(round + 1);
      Q_EMIT CHttpHandle::instance()->sig_upload_logs_response("000000", "");
    });
    http.join();
    QCoreApplication::processEvents();
    // The packer now zips on its thread; close (and in odd rounds go)
    // while it does.
    page->close();
    if (round % 2 == 0) {
      // Even rounds wait for the archive and its upload request.
      // A bound for a real thread's work, not a measured time.
      QDeadlineTimer bound(20000);
      while (!uploads && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      EXPECT_EQ(1, uploads) << round;
      Q_EMIT CHttpHandle::instance()->sig_upload_logs_response("000000", "");
      EXPECT_FALSE(page->isAwaitingReply()) << round;
    }
    page.reset();
    QCoreApplication::processEvents();
  }
}

TEST_F(SetPageSimpleThreadTest, PlayerReportsWhileThePreviewStops) {
  auto page = makePage();
  page->showSettings();
  auto* button = page->findChild<QToolButton*>("btn_videoPreview");
  for (int round = 0; round < 20; ++round) {
    button->click();
    ASSERT_TRUE(client) << round;
    const int before = views.frames;
    client->reportFromPlayer();
    // Pictures reach the preview's render on the player's thread.
    QDeadlineTimer bound(10000);
    while (views.frames == before && !bound.hasExpired())
      QThread::yieldCurrentThread();
    EXPECT_LT(before, views.frames) << round;
    QCoreApplication::processEvents();
    if (round % 2)
      button->click();
    else
      page->close();
    EXPECT_FALSE(client) << round;
    EXPECT_TRUE(rtsp->destroyed);
    page->showSettings();
  }
}

}  // namespace

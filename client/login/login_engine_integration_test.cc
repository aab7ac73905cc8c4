// The login window starts the real engine through its start-up worker
// against the fake meeting service over HTTPS (tests/fixtures, its own CA
// trusted through the default verify paths): a refused token gives the
// init-engine box with the engine's code, an accepted one the result 0 on
// the GUI thread. The token never reaches the log.

#include <stdlib.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "gtest/gtest.h"
#include "login/loginframe.h"
#include "shell/setting_manager.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"

namespace {

using rtcimp::testing::RestServiceFixture;

const char kServerInfo[] = "/sdk/config/serverinfo";
const char kToken[] = "tok-secret-4242";

template <typename F>
bool waitFor(F done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 20000) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

TEST(LoginEngineTest, TheRealEngineAnswersThroughTheWorkerOverHttps) {
  RestServiceFixture service(RestServiceFixture::kHttps);
  ASSERT_TRUE(service.ok()) << service.error();
  // The engine's TLS takes the default verify paths when it first makes
  // a context; nothing in this program made one yet.
  setenv("SSL_CERT_FILE", service.ca().c_str(), 1);
  const QString url = QString::fromStdString(service.url());
  CSettingManager::instance()->setInitSite(url.mid(QString("https://").size()));
  ASSERT_EQ(url, CSettingManager::instance()->getInitSite());

  QtLogCapture log;
  RecordingBoxPresenter boxes;
  {
    loginframe window;
    ASSERT_TRUE(service.SetReply(
        kServerInfo, 200, "{\"ret\":602,\"msg\":\"authentication failed\"}"));
    window.requestSdkInit(kToken, false);
    ASSERT_TRUE(waitFor([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ("info", boxes.boxes[0].objectName.toStdString());
    EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf8(" 错误码：602 错误信息：")))
        << boxes.boxes[0].text.toStdString();
    EXPECT_FALSE(window.isEngineReady());

    ASSERT_TRUE(service.SetReply(
        kServerInfo, 200,
        "{\"ret\":0,\"room_server\":{\"uri\":\"tcp://127.0.0.1:9\","
        "\"protocol\":\"tcp\"},\"is_cluster\":false,\"ice_servers\":[],"
        "\"rest_uri\":\"" + service.url() + "\"}"));
    window.requestSdkInit(kToken, false);
    ASSERT_TRUE(waitFor([&] { return window.isEngineReady(); }));
    EXPECT_EQ(1u, boxes.boxes.size());
    window.uninitEngine();
  }
  unsetenv("SSL_CERT_FILE");
  EXPECT_EQ(0, log.count(kToken)) << log.all().toStdString();
}

}  // namespace

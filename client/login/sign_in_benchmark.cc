// The account platform's sign-in from the click to the main window: the
// login window asks the environment, the authentication and the SDK token
// of services answering from a thread of their own (as the web-service
// client's thread answers), logs the IM service in on an agent thread and
// starts the engine through its start-up worker. The reference does the
// same work with bare clients: three round trips to a service thread and
// one to an agent thread through condition variables, and the engine's
// init on a bare host-loop thread. Both use the same fake engine. A third
// run is the floor of the windows alone: the login window's connecting
// page, then the main window shown in its place, with the same paints as
// the road (each run counts its paints per round).
//
// The windows wear what a user sees: the client's style sheet from the
// program folder and its font alias, set up as the program sets them up.
// The "Unstyled" runs take the style sheet away for their own windows, the
// bare look of the widget style alone.

#include <poll.h>
#include <stdio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include "agents/sdk_agent.h"
#include "benchmark/benchmark.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "login/loginframe.h"
#include "login/testing/bare_host_loop.h"
#include "shell/client_style.h"
#include "shell/font_alias.h"
#include "shell/string_vars.h"
#include "src/nyxbase/rtthread.h"
#include "testing/fake_init_engine.h"
#include "testing/recording_box_presenter.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "ui_loginframe.h"

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Counts the paint events of every widget while it lives.
class PaintCounter : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++paints_;
    return false;
  }
  int64_t paints() const { return paints_; }

 private:
  int64_t paints_ = 0;
};

// The services of the road, answering on their own threads.
class ServiceThreads {
 public:
  ServiceThreads() {
    http_.start();
    agent_.start();
    httpSide_.moveToThread(&http_);
    agentSide_.moveToThread(&agent_);
    HttpSender* s = HttpSender::instance();
    QObject::connect(s, &HttpSender::sig_http_environmentInfo_request, &httpSide_,
                     [](QString, QString, bool) {
                       PBS_UserInfo env;
                       env.LoginWith = 1;
                       Q_EMIT CHttpHandle::instance()->sig_get_environmentInfo_respond(env);
                     });
    QObject::connect(s, &HttpSender::sig_http_auth_request, &httpSide_,
                     [](QString, QString, QString, QString) {
                       PBS_UserInfo auth;
                       auth.UserId = "demo@corp";
                       auth.VexaHubAccessKey = "a";
                       auth.VexaHubSecretKey = "s";
                       Q_EMIT CHttpHandle::instance()->sig_get_auth_respond(auth);
                     });
    QObject::connect(s, &HttpSender::sig_http_roomtoken_request, &httpSide_,
                     [](QString, QString, QString) {
                       Q_EMIT CHttpHandle::instance()->sig_get_roomtoken_respond("token");
                     });
    QObject::connect(SDK_Agent::instance(), &SDK_Agent::sig_login, &agentSide_,
                     [](Agent_LoginRequest) {});
  }
  ~ServiceThreads() {
    QObject::disconnect(HttpSender::instance(), nullptr, &httpSide_, nullptr);
    QObject::disconnect(SDK_Agent::instance(), nullptr, &agentSide_, nullptr);
    http_.quit();
    agent_.quit();
    http_.wait();
    agent_.wait();
  }

 private:
  QThread http_, agent_;
  QObject httpSide_, agentSide_;
};

// The windows built while it lives wear no style sheet; the client's comes
// back at its end.
class WithoutStyleSheet {
 public:
  WithoutStyleSheet() : sheet_(qApp->styleSheet()) { qApp->setStyleSheet(QString()); }
  ~WithoutStyleSheet() { qApp->setStyleSheet(sheet_); }

 private:
  const QString sheet_;
};

void signInRoadA(benchmark::State& state) {
  FakeInitEngine engine;
  engine.script(0, 0);
  RecordingBoxPresenter boxes;
  loginframe window(nullptr, [&] { return &engine; });
  ServiceThreads services;
  PaintCounter painted;
  int64_t timedPaints = 0;
  for (auto _ : state) {
    const int64_t before = painted.paints();
    window.setStackedPages(1);
    window.form()->lineEdit_user->setText("demo");
    window.form()->lineEdit_pwd->setText("demo-password");
    window.slot_login_hub();
    while (!window.mainWindow()->isVisible())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timedPaints += painted.paints() - before;
    state.PauseTiming();
    window.slot_changeuser();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["paints"] =
      benchmark::Counter(double(timedPaints), benchmark::Counter::kAvgIterations);
}

void BM_SignInRoadA(benchmark::State& state) {
  signInRoadA(state);
}
BENCHMARK(BM_SignInRoadA)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SignInRoadAUnstyled(benchmark::State& state) {
  WithoutStyleSheet bare;
  signInRoadA(state);
}
BENCHMARK(BM_SignInRoadAUnstyled)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The windows' own work on the road, without the road: the connecting page
// painted, the login window hidden and the main window shown and painted.
void windowsAlone(benchmark::State& state) {
  FakeInitEngine engine;
  loginframe window(nullptr, [&] { return &engine; });
  hubclient* main = window.mainWindow();
  window.setStackedPages(1);
  window.show();
  QCoreApplication::processEvents();
  PaintCounter painted;
  int64_t timedPaints = 0;
  for (auto _ : state) {
    const int64_t before = painted.paints();
    window.setStackedPages(2);
    QCoreApplication::processEvents();
    window.hide();
    window.setStackedPages(1);
    main->show();
    QCoreApplication::processEvents();
    timedPaints += painted.paints() - before;
    state.PauseTiming();
    main->hide();
    window.show();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["paints"] =
      benchmark::Counter(double(timedPaints), benchmark::Counter::kAvgIterations);
}

void BM_WindowsAlone(benchmark::State& state) {
  windowsAlone(state);
}
BENCHMARK(BM_WindowsAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WindowsAloneUnstyled(benchmark::State& state) {
  WithoutStyleSheet bare;
  windowsAlone(state);
}
BENCHMARK(BM_WindowsAloneUnstyled)->Unit(benchmark::kMicrosecond)->UseRealTime();

using login_testing::BareHost;
using login_testing::BareService;

void BM_BareClients(benchmark::State& state) {
  FakeInitEngine engine;
  engine.script(0, 0);
  BareHost host(&engine);
  BareService http, agent;
  for (auto _ : state) {
    PBS_UserInfo env, auth;
    QString token;
    http.roundTrip([&] { env.LoginWith = 1; });
    http.roundTrip([&] {
      auth.UserId = "demo@corp";
      auth.VexaHubAccessKey = "a";
    });
    agent.roundTrip([&] { Agent_LoginRequest request; request.userId = auth.UserId; });
    http.roundTrip([&] { token = "token"; });
    host.initOnce();
    benchmark::DoNotOptimize(token);
  }
}
BENCHMARK(BM_BareClients)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("CORVALA_HOME", QFile::encodeName(home.path()));
  qInstallMessageHandler(quiet);
  installFontAlias();
  QApplication app(argc, argv);
  registerHttpMetaTypes();
  // The program folder's style sheet, staged there with the client's
  // resources: a run without it would time a look no user sees.
  const QString sheet = loadStyleSheet("custom/qss/loginframe.qss");
  if (sheet.isEmpty()) {
    fprintf(stderr, "sign_in_benchmark: no custom/qss/loginframe.qss beside the program "
                    "(build client_resources)\n");
    return 1;
  }
  applyClientStyle(&app, sheet);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

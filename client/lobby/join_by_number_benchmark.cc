// A signed-in member's join by a typed number, from the click on the join
// page's join button to the room window's join: the page asks the
// conference agent for the conference and joins it (both answered from an
// agent thread, as the library's callback thread answers), asks the
// meeting service for the room parameters and the room token (answered
// from a thread of their own, as the web-service client's thread answers)
// and starts the engine through the login window's start-up worker. The
// reference does the same work with bare clients: two round trips to an
// agent thread and two to a service thread through condition variables,
// and the engine's init on a bare host-loop thread. Both use the same fake
// engine.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include "agents/conference_agent.h"
#include "benchmark/benchmark.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "lobby/loginjoin.h"
#include "lobby/testing/recording_face_once.h"
#include "login/initworker.h"
#include "login/loginframe.h"
#include "login/testing/bare_host_loop.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/setting_manager.h"
#include "testing/fake_init_engine.h"
#include "testing/fake_room.h"
#include "testing/recording_box_presenter.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "ui_joinpage.h"

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

const char kRoom[] = "900100";

// A conference that has started, owned by someone else.
Agent_ConfInfo startedConference() {
  Agent_ConfInfo info;
  info.confId = kRoom;
  info.ownerId = "bob";
  info.statusFlags = 1;
  info.field28 = 0x80 | 0x04;
  return info;
}

// The conference agent and the meeting service of the road, answering on
// their own threads; the agent's own slots (which would call the library)
// are unplugged.
class ServiceThreads {
 public:
  ServiceThreads() {
    registerConferenceResultTypes();
    http_.start();
    agent_.start();
    httpSide_.moveToThread(&http_);
    agentSide_.moveToThread(&agent_);
    Conference_Agent* a = Conference_Agent::instance();
    QObject::disconnect(a, &Conference_Agent::sig_getConferenceInfo, a, nullptr);
    QObject::disconnect(a, &Conference_Agent::sig_memberJoinConference, a, nullptr);
    QObject::disconnect(a, &Conference_Agent::sig_memberQuitConference, a, nullptr);
    QObject::connect(a, &Conference_Agent::sig_getConferenceInfo, &agentSide_,
                     [](Agent_RequestGetConfInfo request) {
                       Q_EMIT Conference_Agent::instance()->sig_onGetConferenceInfo(
                           request, 200, startedConference(), "");
                     });
    QObject::connect(a, &Conference_Agent::sig_memberJoinConference, &agentSide_,
                     [](Agent_RequestMemberJoinConf request) {
                       Q_EMIT Conference_Agent::instance()->sig_onMemberJoinConference(
                           request, 200, startedConference(), "");
                     });
    HttpSender* s = HttpSender::instance();
    QObject::connect(s, &HttpSender::sig_requestParams, &httpSide_,
                     [](QString, QString, bool, QString, bool) {
                       ParamInfo p;
                       p.ret = 0;
                       p.msg = "success";
                       Q_EMIT CHttpHandle::instance()->sig_get_param_respond(true, p);
                     });
    QObject::connect(s, &HttpSender::sig_requestRoomToken, &httpSide_,
                     [](QString, QString, QString) {
                       RoomToken t;
                       t.ret = 0;
                       t.room_token = "room-token";
                       t.site_id = "7";
                       Q_EMIT CHttpHandle::instance()->sig_room_token_respond(true, t);
                     });
  }
  ~ServiceThreads() {
    QObject::disconnect(HttpSender::instance(), nullptr, &httpSide_, nullptr);
    QObject::disconnect(Conference_Agent::instance(), nullptr, &agentSide_, nullptr);
    http_.quit();
    agent_.quit();
    http_.wait();
    agent_.wait();
  }

 private:
  QThread http_, agent_;
  QObject httpSide_, agentSide_;
};

void BM_JoinByNumber(benchmark::State& state) {
  recordingFaceOnce();
  FakeInitEngine engine;
  engine.script(0, 0);
  RecordingBoxPresenter boxes;
  FakeRoom room{kRoom};
  loginframe window(nullptr, [&] { return &engine; });
  setRoomWindowParts(room.parts(CSettingManager::instance()));
  CHttpHandle::instance()->parseAddressBook(QString::fromUtf8(
      R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
          "usersInfo":[{"id":1,"departId":0,"userId":"me","name":"Me"}]})"));
  loginjoin* page = window.joinPage();
  const loginjoin::PersonList self = CHttpHandle::instance()->getPersonById("me");
  page->setSelfPersonSource([self] { return self; });
  page->setLoginState(true);
  page->m_userId = "me@20";
  ServiceThreads services;
  // Where the time goes: the moments the page sends each request, from
  // the click, summed over the iterations.
  QElapsedTimer clock;
  double atInfo = 0, atJoin = 0, atParams = 0, atToken = 0, atRoom = 0;
  QObject marks;
  QObject::connect(Conference_Agent::instance(), &Conference_Agent::sig_getConferenceInfo,
                   &marks, [&](Agent_RequestGetConfInfo) { atInfo += clock.nsecsElapsed(); },
                   Qt::DirectConnection);
  QObject::connect(Conference_Agent::instance(), &Conference_Agent::sig_memberJoinConference,
                   &marks, [&](Agent_RequestMemberJoinConf) { atJoin += clock.nsecsElapsed(); },
                   Qt::DirectConnection);
  QObject::connect(HttpSender::instance(), &HttpSender::sig_requestParams, &marks,
                   [&](QString, QString, bool, QString, bool) {
                     atParams += clock.nsecsElapsed();
                   },
                   Qt::DirectConnection);
  QObject::connect(HttpSender::instance(), &HttpSender::sig_requestRoomToken, &marks,
                   [&](QString, QString, QString) { atToken += clock.nsecsElapsed(); },
                   Qt::DirectConnection);
  double atInit = 0, atReady = 0;
  QObject::connect(&window, &loginframe::sig_initSdkWithToken, &marks,
                   [&](QString, QString, bool) { atInit += clock.nsecsElapsed(); },
                   Qt::DirectConnection);
  // The worker's answer, on the worker's thread.
  std::atomic<qint64> readyAt{0};
  QObject::connect(window.worker(), &initworker::sig_onInitResult, window.worker(),
                   [&](vexo::nyx::Result) { readyAt = clock.nsecsElapsed(); },
                   Qt::DirectConnection);
  int joins = 0;
  for (auto _ : state) {
    clock.start();
    page->form()->pushButton_join->setEnabled(true);
    page->form()->lineEdit_roomId->setText(kRoom);
    page->form()->comboBox_userName->setEditText("Me");
    page->form()->pushButton_join->click();
    while (!loginjoin::roomFrame())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    atRoom += clock.nsecsElapsed();
    atReady += readyAt;
    state.PauseTiming();
    const int joined = room.calls().filter("join(").size();
    if (joined != ++joins)
      state.SkipWithError("the room window did not join");
    delete loginjoin::roomFrame();
    room.drain();
    QCoreApplication::processEvents();
    // The next join starts the engine again.
    window.uninitEngine();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  const double n = double(state.iterations()) * 1000;
  state.counters["info_us"] = atInfo / n;
  state.counters["join_us"] = atJoin / n;
  state.counters["params_us"] = atParams / n;
  state.counters["token_us"] = atToken / n;
  state.counters["init_us"] = atInit / n;
  state.counters["ready_us"] = atReady / n;
  state.counters["room_us"] = atRoom / n;
  room.drain();
  setRoomWindowParts(RoomWindowParts());
}
BENCHMARK(BM_JoinByNumber)->Unit(benchmark::kMicrosecond)->UseRealTime();

using login_testing::BareHost;
using login_testing::BareService;

void BM_BareClients(benchmark::State& state) {
  FakeInitEngine engine;
  engine.script(0, 0);
  BareHost host(&engine);
  BareService agent, http;
  for (auto _ : state) {
    Agent_ConfInfo info, joined;
    ParamInfo params;
    RoomToken token;
    agent.roundTrip([&] { info = startedConference(); });
    agent.roundTrip([&] { joined = startedConference(); });
    http.roundTrip([&] {
      params.ret = 0;
      params.msg = "success";
    });
    http.roundTrip([&] {
      token.ret = 0;
      token.room_token = "room-token";
    });
    host.initOnce();
    benchmark::DoNotOptimize(token);
  }
}
BENCHMARK(BM_BareClients)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same bare clients, then the room frame the road ends with, made and
// joined directly: what is left of the road's time over this is the page's
// and the login window's own.
void BM_BareClientsAndRoomFrame(benchmark::State& state) {
  recordingFaceOnce();
  FakeInitEngine engine;
  engine.script(0, 0);
  BareHost host(&engine);
  BareService agent, http;
  FakeRoom room{kRoom};
  setRoomWindowParts(room.parts(CSettingManager::instance()));
  for (auto _ : state) {
    ParamInfo params;
    RoomToken token;
    agent.roundTrip([&] { benchmark::DoNotOptimize(startedConference()); });
    agent.roundTrip([&] { benchmark::DoNotOptimize(startedConference()); });
    http.roundTrip([&] { params.ret = 0; });
    http.roundTrip([&] { token.room_token = "room-token"; });
    host.initOnce();
    auto* frame = new CWndManger(kRoom);
    frame->getRoomWindow()->joinRoom("Me", QString(), QString(), false);
    state.PauseTiming();
    delete frame;
    room.drain();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  room.drain();
  setRoomWindowParts(RoomWindowParts());
}
BENCHMARK(BM_BareClientsAndRoomFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("CORVALA_HOME", QFile::encodeName(home.path()));
  qInstallMessageHandler(quiet);
  QApplication app(argc, argv);
  registerHttpMetaTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

#include "login/initworker.h"

#include <string>

#include <QMetaType>
#include <QSocketNotifier>
#include <QtDebug>

#include "src/nyxbase/rtthread.h"

void registerInitWorkerMetaTypes() {
  qRegisterMetaType<vexo::nyx::Result>("Result");
  qRegisterMetaType<vexo::nyx::uint32>("uint32");
  const int text = qRegisterMetaType<std::string>("std::string");
  QMetaType::registerNormalizedTypedef("vexo::RoomId", text);
  qRegisterMetaType<vexo::nyx::RoomInfo>("vexo::nyx::RoomInfo");
  qRegisterMetaType<vexo::nyx::RoomInfosType>("vexo::nyx::RoomInfosType");
}

initworker::initworker(EngineSource engine) : engineSource_(std::move(engine)) {}

initworker::~initworker() {
  unwatchHostLoop();
  // An engine this worker never asked for is not made only to go again.
  if (engineUsed_)
    engine()->release();
  // The thread goes away with the worker: its adoption must not outlive it.
  if (wrapped_)
    rtcbase::RtThread::unwrapCurrentThread();
}

vexo::nyx::INYXEngine* initworker::engine() {
  engineUsed_ = true;
  return engineSource_ ? engineSource_() : vexo::nyx::INYXEngine::Instance();
}

void initworker::unwatchHostLoop() {
  delete hostLoop_;
  hostLoop_ = nullptr;
}

void initworker::watchHostLoop() {
  // The engine's calls may end the thread layer and adopt the thread anew
  // (another host loop, another descriptor): the watch is made again after
  // each of them, and the thread's adoption looked up at every pump. The
  // first thread to ask becomes the SDK's main thread, as init makes it.
  rtcbase::RtThread* self = rtcbase::RtThread::wrapCurrentThread();
  wrapped_ = true;
  const int fd = self ? self->hostLoopFd() : -1;
  if (fd < 0) {
    qWarning("initworker: the thread has no host loop to watch");
    return;
  }
  hostLoop_ = new QSocketNotifier(fd, QSocketNotifier::Read);
  connect(hostLoop_, &QSocketNotifier::activated, this, [] {
    rtcbase::RtThread::current()->pumpHostLoop();
  });
}

void initworker::slot_initSdkWithToken(QString token,
                                       QString serverUrl,
                                       bool join_tag) {
  Q_UNUSED(join_tag);
  unwatchHostLoop();
  engine()->uninit();
  // The token is a secret: only whether there is one is logged.
  qInfo() << "initworker: init" << serverUrl << "token"
          << (token.isEmpty() ? "empty" : "given");
  const int result =
      engine()->init(this, serverUrl.toUtf8().toStdString(),
                     token.toUtf8().toStdString());
  watchHostLoop();
  if (result != 0)
    Q_EMIT sig_onInitResult(result);
}

void initworker::slot_uinitEngin() {
  if (!engineUsed_)
    return;
  unwatchHostLoop();
  engine()->uninit();
  watchHostLoop();
}

void initworker::onInitResult(Result result) {
  qInfo() << "onInitResult=" << result;
  Q_EMIT sig_onInitResult(result);
}

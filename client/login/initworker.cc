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
  delete watch_;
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

void initworker::watchHostLoop() {
  // The engine's calls may end the thread layer and adopt the thread anew
  // (another host loop, another descriptor): the watch follows the thread
  // after each of them, and the thread's adoption is looked up at every
  // pump. The first thread to ask becomes the SDK's main thread, as init
  // makes it. The notifier watches a descriptor number, which is all a
  // poll knows: a new loop that took the old loop's number is watched as
  // it stands, so only another number changes the notifier, and the usual
  // round (the thread kept its loop) costs nothing here.
  rtcbase::RtThread* self = rtcbase::RtThread::wrapCurrentThread();
  wrapped_ = true;
  const int fd = self ? self->hostLoopFd() : -1;
  if (watch_ && watchedFd_ == fd)
    return;
  delete watch_;
  watch_ = nullptr;
  watchedFd_ = -1;
  if (fd < 0) {
    qWarning("initworker: the thread has no host loop to watch");
    return;
  }
  watch_ = new QSocketNotifier(fd, QSocketNotifier::Read);
  connect(watch_, &QSocketNotifier::activated, this, [] {
    rtcbase::RtThread::current()->pumpHostLoop();
  });
  watchedFd_ = fd;
}

void initworker::slot_initSdkWithToken(QString token,
                                       QString serverUrl,
                                       bool join_tag) {
  Q_UNUSED(join_tag);
  // The engine logs the call and its server address itself; the token is
  // not logged.
  engine()->uninit();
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
  engine()->uninit();
  watchHostLoop();
}

void initworker::onInitResult(Result result) {
  // The printf form: a QDebug stream costs a text stream and its locale.
  qInfo("onInitResult= %d", result);
  Q_EMIT sig_onInitResult(result);
}

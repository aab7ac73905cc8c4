#include "shell/client_start.h"

#include <atomic>

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QThread>

#include "http/http_handle.h"
#include "http/http_records.h"
#include "http/http_sender.h"
#include "nyx_os/single_instance.h"
#include "shell/app_dir.h"
#include "shell/client_log.h"
#include "shell/client_style.h"
#include "shell/crash_handler.h"
#include "shell/launch_args.h"
#include "shell/message_boxes.h"
#include "shell/meta_types.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "shell/translucency_fallback.h"
#include "updatecontroller.h"

namespace {
// Counts the handle's homecomings at a run's end (see runClient).
std::atomic<int> httpHandleHomes{0};
}  // namespace

QString alreadyRunningText() {
  return QString::fromUtf8("客户端正在运行！");
}

// The application owns it (it lives as long as the program).
CUpdaterControl::CUpdaterControl(QApplication* app) : QObject(app), app_(app) {}

void handleUpdateReply(QtAutoUpdater::UpdateController& controller,
                       const UpdateInfo& info) {
  if (info.ret == 0) {
    if (info.must_upgrade)
      controller.start(QtAutoUpdater::UpdateController::AutomaticLevel);
    else if (info.need_upgrade)
      controller.start(QtAutoUpdater::UpdateController::InfoLevel);
    return;
  }
  if (info.ret != -1)
    return;
  qDebug().noquote() << "update respond err=" + info.msg;
  // A proxy's page instead of the service's answer leaves no text: an
  // empty box would tell the user nothing.
  if (!info.msg.isEmpty())
    showErrorBox(info.msg);
}

int runClient(QApplication& app,
              int argc,
              char** argv,
              const ClientStartParts& parts) {
  // Everything after this is covered by the crash handling.
  if (parts.installCrashHandling)
    parts.installCrashHandling();

  // Loading the settings also hands the engine its media options.
  CSettingManager* settings = CSettingManager::instance();
  setCrashVersion(settings->getInitVersion());

  if (!settings->isMultipleClients()) {
    // A lock that cannot be had at all lets this run go on as the first.
    const auto held = platform::SingleInstance::acquire(
        "CORVALA_CLIENT", QFile::encodeName(getDataPath()).toStdString());
    if (held == platform::SingleInstance::Result::AlreadyRunning) {
      showInfoBox(alreadyRunningText());
      app.quit();
      return 0;
    }
  }

  initLogFile();
  removeOldLogs();
  qInstallMessageHandler(&logMessageHandler);

  // Plugins lie in the program's folder, wherever the program is started.
  app.addLibraryPath(getAppDir() + "plugins");

  CHttpHandle* http = CHttpHandle::instance();
  // The operator's own root certificate, trusted beside the system's.
  http->setCaFile(
      QSettings(getDataPath() + "custom/setting.ini", QSettings::IniFormat)
          .value("setting/caFile")
          .toString());

  registerHttpMetaTypes();
  registerClientMetaTypes();

  QThread httpThread;
  prepareCrashStackOnStart(&httpThread);
  HttpSender::instance()->initConnect();
  http->moveToThread(&httpThread);
  httpThread.start();

  // Neither is deleted: both live as long as the process.
  new CUpdaterControl(&app);
  auto* updater =
      new QtAutoUpdater::UpdateController("./maintenancetool.exe", &app);
  QMetaObject::Connection updateConnection = QObject::connect(
      http, &CHttpHandle::sig_check_update_respond, updater,
      [updater](bool, UpdateInfo info) { handleUpdateReply(*updater, info); });
  Q_EMIT HttpSender::instance()->sig_http_check_update_request(
      "v2.5.2", settings->getSiteId(), settings->getAppScheme(),
      settings->getInitSite());

  applyClientStyle(&app, loadStyleSheet("custom/qss/loginframe.qss"));
  // The see-through frameless windows turn opaque while no compositing
  // manager runs.
  installTranslucencyFallback(&app);
  app.setQuitOnLastWindowClosed(false);

  QStringList arguments;
  for (int i = 1; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  QStringList lines;
  const QMap<QString, QString> params = parseLaunchArgs(arguments, &lines);
  for (const QString& line : lines)
    qDebug().noquote() << line;

  QObject* login = parts.openLoginWindow
                       ? parts.openLoginWindow(argc <= 1, params)
                       : nullptr;

  app.exec();

  // The handle comes home before its thread ends, so that it stays usable
  // by this thread (and a later run in the same process). Its requests end
  // first, on its own thread: the update check may still be under way, and
  // a network manager's thread must not outlive the application object.
  // The call carries no data of this thread: the thread checker cannot
  // follow Qt's hand-over of a queued call's captures.
  // What the handle's thread wrote becomes this thread's through an atomic
  // of our own as well: Qt's wait for the call is outside the thread
  // checker's view, and without it a later run's handle thread (tests run
  // the client more than once a process) would seem to race with this
  // one's last writes.
  QObject::disconnect(updateConnection);
  QMetaObject::invokeMethod(
      http,
      [] {
        CHttpHandle::instance()->endRequests();
        CHttpHandle::instance()->moveToThread(QCoreApplication::instance()->thread());
        httpHandleHomes.fetch_add(1, std::memory_order_release);
      },
      Qt::BlockingQueuedConnection);
  httpHandleHomes.load(std::memory_order_acquire);
  httpThread.quit();
  httpThread.wait();
  // Qt gave each of the handle's objects that had timers running (a reply
  // in flight and its time-out) a queued call here that takes the timers
  // over and frees Qt's list of them, and replies already answered wait
  // for their deletion: both are done now, not in a loop that may never
  // come again (a reply deleted before its queued call ran would leak the
  // list).
  QList<QPointer<QObject>> handleObjects{http};
  for (QObject* child : http->findChildren<QObject*>())
    handleObjects << child;
  for (const QPointer<QObject>& object : handleObjects)
    if (object)
      QCoreApplication::sendPostedEvents(object, QEvent::MetaCall);
  for (const QPointer<QObject>& object : handleObjects)
    if (object)
      QCoreApplication::sendPostedEvents(object, QEvent::DeferredDelete);
  delete login;
  closeLogFile();
  // Nothing after the log's end may open a new one.
  qInstallMessageHandler(nullptr);
  return 0;
}

#include "shell/client_start.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QStringList>

#include "nyx_os/single_instance.h"
#include "shell/app_dir.h"
#include "shell/client_log.h"
#include "shell/crash_handler.h"
#include "shell/launch_args.h"
#include "shell/message_boxes.h"
#include "shell/meta_types.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

QString alreadyRunningText() {
  return QString::fromUtf8("客户端正在运行！");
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

  // The REST client's handle is made here, on this thread, once it exists.

  registerClientMetaTypes();

  // Then its worker thread starts and the update check is sent.

  app.setStyleSheet(loadStyleSheet("custom/qss/loginframe.qss"));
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

  delete login;
  closeLogFile();
  // Nothing after the log's end may open a new one.
  qInstallMessageHandler(nullptr);
  return 0;
}

// The client's entry point.

#include <QApplication>

#include "login/loginframe.h"
#include "shell/client_start.h"
#include "shell/crash_handler.h"
#include "shell/font_alias.h"

int main(int argc, char** argv) {
  installFontAlias();
  ClientStartParts parts;
  parts.installCrashHandling = &installCrashHandler;
  parts.openLoginWindow = [](bool showWindow,
                             const QMap<QString, QString>& params) -> QObject* {
    auto* window = new loginframe;
    if (showWindow)
      window->show();
    else
      window->directJoinMeeting(params);
    return window;
  };
  int exitCode = 0;
  {
    QApplication app(argc, argv);
    exitCode = runClient(app, argc, argv, parts);
  }
  return exitCode;
}

// The client's entry point.

#include <QApplication>

#include "login/loginframe.h"
#include "shell/client_start.h"
#include "shell/crash_handler.h"
#include "shell/font_alias.h"
#ifdef CORVALA_TEST_HOOKS
#include "shell/test_boxes_file.h"
#endif

int main(int argc, char** argv) {
  installFontAlias();
  ClientStartParts parts;
  parts.installCrashHandling = &installCrashHandler;
  parts.openLoginWindow = [](bool showWindow,
                             const QMap<QString, QString>& params) -> QObject* {
    // No parent is given, so the returned pointer is how the caller of openLoginWindow gets hold
    // of the window.
    auto* window = new loginframe;
    if (showWindow)
      window->show();
    else
      window->directJoinMeeting(params);
    return window;
  };
  // Lives outside the inner block because app is destroyed at that block's end, and the exit code
  // has to outlast it.
  int exitCode = 0;
  {
    QApplication app(argc, argv);
#ifdef CORVALA_TEST_HOOKS
    installTestBoxesFromEnvironment();
#endif
    exitCode = runClient(app, argc, argv, parts);
  }
  return exitCode;
}

#pragma once

// The client's start-up and shutdown around its event loop, in a fixed
// order: crash handling, settings, the single-instance check, the log,
// plugins, meta types, the style sheet, the launch parameters, the login
// window, the event loop; then the login window goes and the log closes.

#include <functional>

#include <QMap>
#include <QObject>
#include <QString>

class QApplication;
struct UpdateInfo;
namespace QtAutoUpdater {
class UpdateController;
}

// Keeps the application object for the updater; made once at start-up and
// kept for the life of the process.
class CUpdaterControl : public QObject {
 public:
  explicit CUpdaterControl(QApplication* app);
  QApplication* application() const { return app_; }

 private:
  QApplication* app_;
};

// The version check's answer: a due update starts the maintenance tool
// (silently when it is a must), a failed check shows its text.
void handleUpdateReply(QtAutoUpdater::UpdateController& controller,
                       const UpdateInfo& info);

struct ClientStartParts {
  // Installs the crash handling (tests leave the process's own alone).
  std::function<void()> installCrashHandling;
  // Makes the login window: shown when |showWindow|, else handed the
  // launch parameters for a direct join. Deleted at shutdown.
  std::function<QObject*(bool showWindow, const QMap<QString, QString>& params)>
      openLoginWindow;
};

// Runs the client on |app| (made from |argc| and |argv|) and returns the
// program's exit code, 0.
int runClient(QApplication& app,
              int argc,
              char** argv,
              const ClientStartParts& parts);

// The text the second instance shows.
QString alreadyRunningText();

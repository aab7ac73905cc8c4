#pragma once

// The updater's controller: made for the maintenance tool of the
// installation, started with a display level when the meeting service
// says an update is due. It logs each start, keeps a record of them and
// runs the tool ("--updater") detached when the tool is there.

#include <QList>
#include <QObject>
#include <QString>

namespace QtAutoUpdater {

class UpdateController : public QObject {
  Q_OBJECT
 public:
  // How much of the update the user sees; 0 is a silent, automatic one.
  enum DisplayLevel : int {
    AutomaticLevel = 0,
    ExitLevel = 1,
    InfoLevel = 2,
    ExtendedInfoLevel = 3,
    ProgressLevel = 4,
    AskLevel = 5,
  };

  // A relative |maintenanceToolPath| lies in the program's folder, not the
  // working one; a tool named *.exe is also found without the suffix.
  UpdateController(const QString& maintenanceToolPath, QObject* parent = nullptr);

  // Starts the tool; false when it is missing or could not be started.
  bool start(DisplayLevel displayLevel);

  // The tool this controller runs.
  QString toolPath() const { return toolPath_; }
  // The levels of every start, in order.
  QList<int> startedLevels() const { return started_; }

  // Where |path| resolves with the program folder |programFolder|.
  static QString resolveToolPath(const QString& path,
                                 const QString& programFolder);

 private:
  const QString toolPath_;
  QList<int> started_;
};

}  // namespace QtAutoUpdater

#pragma once

// The login window: the first window of the client. It is shown at start,
// or handed the launch parameters of a meeting link to join directly.

#include <QMap>
#include <QString>
#include <QWidget>

class QLabel;

class loginframe : public QWidget {
  Q_OBJECT
 public:
  explicit loginframe(QWidget* parent = nullptr);

  void show();

  // The parameters of the last direct join.
  QMap<QString, QString> pendingLaunchParams() const { return launchParams_; }

 public Q_SLOTS:
  // "uninstall"="true" quits the application; otherwise the parameters
  // are kept for the join the window's page makes of them.
  void directJoinMeeting(QMap<QString, QString> params);

 private:
  void quitApplication();

  QLabel* title_ = nullptr;
  QMap<QString, QString> launchParams_;
};

#pragma once

// The small window in which a participant starts and stops the meeting's
// live broadcast through the meeting service and reads or copies its
// addresses. It never talks to the network itself: requests leave as
// HttpSender signals and the results come back from CHttpHandle, queued
// onto the GUI thread. Those results reach every receiver, so the page
// takes one only while it has a request of that kind outstanding (and a
// room's list only for the room it asked about). GUI thread only.

#include <string>

#include <QString>
#include <QWidget>

#include "http/http_records.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RoomWindowFace;

class CLivePage : public QWidget {
  Q_OBJECT

 public:
  // A top-level window without parent; |owner| (not owned) gives the tips,
  // the host flag, the own user id, the focus video and the room.
  explicit CLivePage(RoomWindowFace* owner);
  ~CLivePage() override;

  // Asks for the room's running broadcast when no live id is known, then
  // shows the window.
  void showPage();

  bool isLive() const { return isLive_; }
  const CreateLiveRespond& liveRecord() const { return record_; }
  // The link the copy and watch buttons use for the chosen address.
  QString watchLink() const;

 protected Q_SLOTS:
  void slot_startLive();
  void slot_startLive_respond(bool result, CreateLiveRespond respond);
  void slot_stopLive();
  void slot_stopLive_respond(bool result, DestroyLiveRespond respond);
  void slot_getroomLive_respond(bool result, GetRoomLiveRespond respond);
  void slot_copyLiveAddr();
  void slot_wathcLive();
  void slot_setLiveAddr();
  void slot_getDefPubUrl_respond(bool result, GetDefPubUrlRespond respond);

 private:
  void buildForm();
  // True when the own user may broadcast; otherwise a tip and the page
  // hides.
  bool mayBroadcast();
  std::string focusVideoId() const;
  void setLiveState(bool live);
  void adjustHeight();
  void tip(const QString& text);
  // Takes one outstanding request of a kind; false (and a log line) for a
  // result the page did not ask for.
  static bool takeAnswer(int* outstanding, const char* what);

  RoomWindowFace* const owner_;
  CreateLiveRespond record_;
  bool isLive_ = false;
  // Requests sent and not yet answered, by kind, and the room the last
  // room query asked about.
  int defPubAsked_ = 0;
  int createAsked_ = 0;
  int destroyAsked_ = 0;
  int roomAsked_ = 0;
  QString queriedRoom_;

  QFrame* line_ = nullptr;
  QStackedWidget* stackedWidget_ = nullptr;
  QToolButton* btnLiveContrl_ = nullptr;
  QWidget* addressBar_ = nullptr;
  QComboBox* comboBox_ = nullptr;
  QPushButton* btnCopyLiveAddr_ = nullptr;
  QPushButton* btnWatchLive_ = nullptr;
  QWidget* settingsPanel_ = nullptr;
  QLineEdit* lineEditPubAddr_ = nullptr;
  QLineEdit* lineEditRtmpAddr_ = nullptr;
  QLineEdit* lineEditHlsAddr_ = nullptr;
  QPushButton* btnConfirm_ = nullptr;
};

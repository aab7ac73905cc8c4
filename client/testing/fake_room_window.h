#pragma once

// A room window for the room pages' tests: answers as scripted and records
// every call in order ("showTipMsg(text,3000)", "applyPageButtons()" ...).

#include <QMap>
#include <QStringList>

#include "room/faces/room_window_face.h"

class FakeRoomWindow : public RoomWindowFace {
 public:
  bool is_working() const override { return working; }
  void showTipMsg(const QString& text, int ms) override {
    calls << QString("showTipMsg(%1,%2)").arg(text).arg(ms);
  }
  bool isFrameFullScreen() const override { return fullScreen; }
  void setPageButtonsVisible(bool hasPrevious, bool hasNext) override {
    storedPrevious = hasPrevious;
    storedNext = hasNext;
    calls << QString("setPageButtonsVisible(%1,%2)")
                 .arg(hasPrevious)
                 .arg(hasNext);
  }
  void applyPageButtons() override {
    previousShown = storedPrevious;
    nextShown = storedNext;
    calls << "applyPageButtons()";
  }

  QString getUserId() const override { return userId; }
  bool isHost() const override { return host; }
  bool isHostUser(const QString& uid) const override {
    return !hostId.isEmpty() && uid == hostId;
  }
  void slot_userItemMenu(QString& uid) override {
    calls << QString("slot_userItemMenu(%1)").arg(uid);
  }

  int invateRemoteContrl(const QString& uid, const QString& uname) override {
    calls << QString("invateRemoteContrl(%1,%2)").arg(uid, uname);
    return inviteResult;
  }
  void termialRemoteContrl() override { calls << "termialRemoteContrl()"; }
  bool isSelfSharing() const override { return selfSharing; }
  QString getUserName(const QString& uid) const override {
    return userNames.value(uid);
  }

  // Scripted answers.
  int inviteResult = 0;
  bool selfSharing = true;
  QMap<QString, QString> userNames;
  QString userId;
  bool host = false;
  QString hostId;
  bool working = true;
  bool fullScreen = false;
  // State of the page buttons as the room window would show them.
  bool storedPrevious = false;
  bool storedNext = false;
  bool previousShown = false;
  bool nextShown = false;
  QStringList calls;
};

#pragma once

// The conference service's part in the room window that owns this: what
// the conference's notices do to the own client (members taken out, the
// media disconnected, the conference's update, a member's refusal, the
// host's camera, microphone and share orders, the meeting's end drawing
// near; the window sends the own refusal of the host's camera request).
// It keeps the address book's people, the duration prompt while it is
// open and the parameters the lobby handed over for a wireless share. One
// per room window, on the GUI thread.

#include <QString>

#include "nyx/nyx_common.h"
#include "room/window/room_address_book.h"
#include "room/window/room_window_topic.h"

class QWidget;
struct Agent_ConfNtyMsg;

class RoomConference : public RoomWindowTopic {
 public:
  // The platform a device code names (the room window's table).
  using PlatformName = QString (*)(int deviceCode);

  RoomConference(QWidget& widget,
                 RoomWindowState& state,
                 RoomWindowCalls& calls,
                 PlatformName platformName)
      : RoomWindowTopic(widget, state, calls), _platformName(platformName) {}

  // The part of a room user id before its first "@" (the whole id
  // without one).
  static QString accountOf(const QString& uid);
  // The media flags of a topics edit's mode: -1 (unchanged) for 0 and
  // any mode not known, 4 for 1, 64 for 2, 0 for 3.
  static int topicsMediaField(int mode);
  // The IM notice a wireless share sends its device (compact JSON).
  static QString hardwareNotice(const QString& meetingNo);
  // The participant record of a conference member: "member@device" and
  // the device's platform.
  vexo::nyx::User participant(const QString& memberId, int deviceCode) const;

  // The conference's notices, by type.
  void onMembersRemoved(const Agent_ConfNtyMsg& msg);
  void onMediaDisconnected(const Agent_ConfNtyMsg& msg);
  void onConferenceUpdated(const Agent_ConfNtyMsg& msg);
  // A member refused the host's camera request.
  void onCameraRefused(const Agent_ConfNtyMsg& msg);
  void onMediaControl(const Agent_ConfNtyMsg& msg);
  void onMeetingEnding();

  RoomAddressBook& book() { return _book; }
  // The receiver of the hardware notice: "userId" of the parameters the
  // lobby handed over, empty when absent.
  QString hardwareNoticeReceiver() const;
  void setHardwareReply(const QString& reply) { _hardwareReply = reply; }
  // The duration prompt while it is open (the window's child).
  QWidget* extendDuration() const { return _extendDuration; }
  void setExtendDuration(QWidget* prompt) { _extendDuration = prompt; }

 private:
  // The host took the own client out: the room is left and the frame
  // goes; |message| is shown last.
  void forcedLeave(const QString& message);

  PlatformName _platformName;
  RoomAddressBook _book;
  QWidget* _extendDuration = nullptr;
  QString _hardwareReply;
};

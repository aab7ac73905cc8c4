// The login window's launch parameters: what the command line or the
// named pipe asked for, handled by the user status.

#include <QTimer>

#include "core/keep_data.h"
#include "lobby/loginjoin.h"
#include "login/loginframe.h"
#include "mainwindow/hubclient.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"
#include "ui_loginframe.h"

namespace {

const char kAskSwitchUser[] = "是否切换用户，登录指定账户";
const char kAskLeaveToJoin[] = "是否退出当前房间，加入指定房间";
const char kAskLeaveToSignIn[] = "是否退出当前房间，登录指定账户";
const char kAlreadyInRoom[] = "您已经在会议中";

bool isMeetingStatus(int status) {
  return status == loginframe::kMeetingFromMain || status == loginframe::kMeetingOtherId ||
         status == loginframe::kMeetingGuest;
}

// Only the accept result of the question counts as yes.
bool ask(const char* text) {
  return showQuestionBox(QString::fromUtf8(text), nullptr) == 1;
}

}  // namespace

void loginframe::directJoinMeeting(QMap<QString, QString> params) {
  if (params.value("uninstall") == "true") {
    quitApplication();
    return;
  }
  launchParams_ = params;
  session_->setPreviousUserStatus(session_->userStatus());
  paramsArrived_ = true;
  processLaunchParams();
}

loginframe::LaunchStep loginframe::launchStep(int status, int prevStatus, bool session,
                                              bool sameLoginRoom, bool sameRoom) {
  switch (status) {
    case kSignedIn:
    case kJoinPage:
      if (!session)
        return LaunchStep::kJoinFromMain;
      if (sameLoginRoom)
        return LaunchStep::kOpenStartPage;
      if (prevStatus == kMeetingFromMain || prevStatus == kMeetingOtherId)
        return LaunchStep::kChangeUser;
      return LaunchStep::kAskChangeUser;
    case kSignedOut:
      return session ? LaunchStep::kSignInBySession : LaunchStep::kJoinFromFront;
    case kMeetingFromMain:
    case kMeetingOtherId:
      if (sameRoom)
        return LaunchStep::kAlreadyInRoom;
      return session ? LaunchStep::kAskLeaveToSwitch : LaunchStep::kAskLeaveToJoin;
    case kMeetingGuest:
      if (session)
        return LaunchStep::kAskLeaveToSignIn;
      return sameRoom ? LaunchStep::kAlreadyInRoom : LaunchStep::kAskLeaveToJoin;
    default:
      return LaunchStep::kWait;
  }
}

bool loginframe::launchStepKeeps(LaunchStep step) {
  switch (step) {
    case LaunchStep::kWait:
    case LaunchStep::kChangeUser:
    case LaunchStep::kAskChangeUser:
    case LaunchStep::kAskLeaveToJoin:
    case LaunchStep::kAskLeaveToSwitch:
    case LaunchStep::kAskLeaveToSignIn:
      return true;
    default:
      return false;
  }
}

RoomWindow* loginframe::launchRoomWindow() const {
  QWidget* frame = joinPageRoomFrame();
  if (!frame && session_->userStatus() != kMeetingGuest)
    frame = mainWindowRoomFrame();
  auto* manager = qobject_cast<CWndManger*>(frame);
  return manager ? manager->getRoomWindow() : nullptr;
}

void loginframe::processLaunchParams() {
  if (launchParams_.isEmpty() || !joinPage_)
    return;
  const QMap<QString, QString> params = launchParams_;
  const QString session = params.value("sessionId");
  const QString id = params.value("id");
  RoomWindow* room = isMeetingStatus(session_->userStatus()) ? launchRoomWindow() : nullptr;
  const bool sameRoom = room && !id.isEmpty() && room->getRoomId() == id;
  const bool sameLoginRoom = !id.isEmpty() && id == loginRespond_.room_id;
  const LaunchStep step =
      launchStep(session_->userStatus(), session_->previousUserStatus(), !session.isEmpty(), sameLoginRoom, sameRoom);
  // Keys only: the values hold sessions and passwords.
  qInfo("launch parameters in user status %d (previous %d): step %d", session_->userStatus(),
        session_->previousUserStatus(), int(step));

  const auto joinByNumber = [&] {
    const auto isTrue = [](const QString& v) {
      return v.compare("true", Qt::CaseInsensitive) == 0;
    };
    const bool video = isTrue(params.value("isOpenVideo"));
    const bool audio = isTrue(params.value("isOpenAudio"));
    QString name = params.value("name");
    if (name.isEmpty() && keepData_ && CSettingManager::instance()->isUserNext())
      name = keepData_->joinName;
    if (name.isEmpty()) {
      // Without a name the join could only fail with a box before anyone
      // looked: the page waits with the number for the user's name, and
      // the parameters wait with it until a room opens.
      joinPage_->fillJoinForm(id, name, video, audio);
      return;
    }
    launchParams_.clear();
    joinPage_->joinWithParams(id, name, params.value("pwd"), video, audio);
  };
  const auto leave = [&](const char* question) {
    if (!ask(question)) {
      launchParams_.clear();
      return;
    }
    // Kept: the room window's close hands them on.
    if (room)
      Q_EMIT room->sig_room_levae(kLaunchLeaveReason);
  };

  switch (step) {
    case LaunchStep::kWait:
      return;
    case LaunchStep::kJoinFromMain:
      if (mainWindow_)
        mainWindow_->slot_join_metting();
      joinByNumber();
      return;
    case LaunchStep::kJoinFromFront:
      slot_enter_joinpage();
      joinByNumber();
      return;
    case LaunchStep::kOpenStartPage:
      launchParams_.clear();
      if (mainWindow_)
        mainWindow_->slot_open_videometting();
      return;
    case LaunchStep::kAskChangeUser:
      if (!ask(kAskSwitchUser)) {
        launchParams_.clear();
        return;
      }
      joinPage_->hide();
      [[fallthrough]];
    case LaunchStep::kChangeUser:
      // The change of user ends signed out, where the session signs in.
      slot_changeuser();
      if (session_->userStatus() == kSignedOut)
        processLaunchParams();
      return;
    case LaunchStep::kSignInBySession:
      launchParams_.clear();
      setStartPageFlag(true);
      slot_login_by_session(session);
      return;
    case LaunchStep::kAlreadyInRoom:
      launchParams_.clear();
      room->showTipMsg(QString::fromUtf8(kAlreadyInRoom), kAlreadyInRoomTipMs);
      room->activateWindow();
      return;
    case LaunchStep::kAskLeaveToJoin:
      leave(kAskLeaveToJoin);
      return;
    case LaunchStep::kAskLeaveToSwitch:
      leave(kAskSwitchUser);
      return;
    case LaunchStep::kAskLeaveToSignIn:
      leave(kAskLeaveToSignIn);
      return;
  }
}

void loginframe::resumeLaunchAfterMeeting() {
  if (launchParams_.isEmpty() || !isMeetingStatus(session_->previousUserStatus()) ||
      isMeetingStatus(session_->userStatus()))
    return;
  // Queued: the room window's close finishes first.
  QTimer::singleShot(0, this, [this] {
    if (!isMeetingStatus(session_->userStatus()))
      processLaunchParams();
  });
}

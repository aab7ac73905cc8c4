#include "core/session.h"

namespace {

Session* g_session = nullptr;

}  // namespace

Session::Session(SessionCommands* commands, QObject* parent)
    : QObject(parent), commands_(commands) {
  g_session = this;
}

Session::~Session() {
  if (g_session == this)
    g_session = nullptr;
}

Session* Session::current() {
  return g_session;
}

void Session::setWindows(hubclient* mainWindow, QWidget* joinPage) {
  mainWindow_ = mainWindow;
  joinPage_ = joinPage;
}

void Session::setAccount(const PBS_UserInfo& account) {
  account_ = account;
  Q_EMIT accountChanged();
}

void Session::setLastInitMs(qint64 at) {
  if (lastInitMs_ == at)
    return;
  lastInitMs_ = at;
  Q_EMIT ageChanged(at);
}

void Session::setEngineReady(bool ready) {
  if (engineReady_ == ready)
    return;
  engineReady_ = ready;
  Q_EMIT engineReadyChanged(ready);
}

void Session::setRoomParams(const ParamInfo& params) {
  roomParams_ = params;
  Q_EMIT roomParamsChanged();
}

void Session::setUserStatus(int status) {
  if (userStatus_ == status)
    return;
  userStatus_ = status;
  Q_EMIT statusChanged(userStatus_, connectionStatus_);
}

void Session::setPreviousUserStatus(int status) {
  if (previousUserStatus_ == status)
    return;
  previousUserStatus_ = status;
  Q_EMIT statusChanged(userStatus_, connectionStatus_);
}

void Session::setConnectionStatus(int status) {
  if (connectionStatus_ == status)
    return;
  connectionStatus_ = status;
  Q_EMIT statusChanged(userStatus_, connectionStatus_);
}

void Session::setInMeeting(bool inMeeting) {
  if (inMeeting_ == inMeeting)
    return;
  inMeeting_ = inMeeting;
  Q_EMIT inMeetingChanged(inMeeting);
}

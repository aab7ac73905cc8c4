/*
 * Holds the state the client's windows share and signals its changes. Setters of single values go
 * through assign(), which stays silent when the value is equal, while the account, the room
 * parameters and a pending room signal on every set. The newest Session puts itself in g_session,
 * and the static setRoomFrame() tells its change through that one. A value is stored before its
 * signal goes out, so a slot that reads the session back finds the new one.
 */
#include "core/session.h"

#include <QPointer>
#include <QWidget>

namespace {

Session* g_session = nullptr;
QPointer<QWidget> g_roomFrame;

// Sets |field| to |value|; true when that changed it.
template <typename T>
bool assign(T& field, T value) {
  if (field == value)
    return false;
  field = value;
  return true;
}

}  // namespace

Session::Session(SessionCommands* commands, QObject* parent)
    : QObject(parent), commands_(commands) {
  g_session = this;
}

Session::~Session() {
  // A session made later has replaced the pointer; the older one must not clear it when it goes.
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

void Session::setRoomParams(const ParamInfo& params) {
  roomParams_ = params;
  Q_EMIT roomParamsChanged();
}

void Session::setLastInitMs(qint64 at) {
  if (assign(lastInitMs_, at))
    Q_EMIT ageChanged(at);
}

void Session::setEngineReady(bool ready) {
  if (assign(engineReady_, ready))
    Q_EMIT engineReadyChanged(ready);
}

void Session::setUserStatus(int status) {
  if (assign(status_.user, status))
    Q_EMIT statusChanged(status_.user, status_.connection);
}

void Session::setPreviousUserStatus(int status) {
  if (assign(status_.previousUser, status))
    Q_EMIT statusChanged(status_.user, status_.connection);
}

void Session::setConnectionStatus(int status) {
  if (assign(status_.connection, status))
    Q_EMIT statusChanged(status_.user, status_.connection);
}

void Session::setInMeeting(bool inMeeting) {
  if (assign(inMeeting_, inMeeting))
    Q_EMIT inMeetingChanged(inMeeting);
}

void Session::setPendingRoom(const QString& roomId) {
  pendingRoom_.awaitsRelogin = true;
  pendingRoom_.id = roomId;
  Q_EMIT pendingRoomChanged();
}

void Session::clearPendingRoom() {
  // An empty id alone does not mean cleared, since setPendingRoom() accepts one.
  if (!pendingRoom_.awaitsRelogin && pendingRoom_.id.isEmpty())
    return;
  pendingRoom_ = PendingRoom();
  Q_EMIT pendingRoomChanged();
}

QWidget* Session::roomFrame() {
  return g_roomFrame.data();
}

void Session::setRoomFrame(QWidget* frame) {
  if (g_roomFrame.data() == frame)
    return;
  g_roomFrame = frame;
  if (g_session)
    Q_EMIT g_session->roomFrameChanged(frame);
}

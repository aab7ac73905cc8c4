/*
 * Ties the room's GUI to a remote-control module that has a controller side and a controlled side.
 * Calls go straight down: the side is looked up through the module and the call passed on. Events
 * come back in two steps: the listener override turns the strings into QStrings and emits a
 * signal, then the connected slot does the visible work on the GUI thread. Slots begin with
 * roomWorking, so events that arrive while the room is being left are dropped. Where a question
 * box is shown, page and room are checked again afterwards.
 */
#include "room/pages/c_remote_mod.h"

#include <QDebug>
#include <QPointer>

#include "room/faces/room_window_face.h"
#include "room/pages/c_remote_title_lab.h"
#include "shell/message_boxes.h"

namespace {

const int kTipMs = 3000;

}  // namespace

CRemoteMod::CRemoteMod(QWidget* parent,
                       RoomWindowFace* roomWnd,
                       vexo::nyx::IRemoteCtrl* module)
    : CDetailMod(parent, roomWnd, module) {
  // Qt shows a child together with its parent unless the child was hidden explicitly, so this
  // keeps the page invisible when the room window appears.
  hide();
  // The default connection type queues a signal emitted on another thread than the receiver's, so
  // these slots run later in the GUI thread's event loop. The connections are made before a
  // listener is set; an event emitted earlier would find no slot and be lost.
  connect(this, &CRemoteMod::sig_onApplyCtrlResult, this,
          &CRemoteMod::slot_onApplyCtrlResult);
  connect(this, &CRemoteMod::sig_onCancelCtrlResult, this,
          &CRemoteMod::slot_onCancelCtrlResult);
  connect(this, &CRemoteMod::sig_onStopCtrlbyControlEnd, this,
          &CRemoteMod::slot_onStopCtrlbyControlEnd);
  connect(this, &CRemoteMod::sig_onInvitNotify, this,
          &CRemoteMod::slot_onInvitNotify);
  connect(this, &CRemoteMod::sig_onApplyCtrlNotify, this,
          &CRemoteMod::slot_onApplyCtrlNotify);
  connect(this, &CRemoteMod::sig_onCancelCtrlNotify, this,
          &CRemoteMod::slot_onCancelCtrlNotify);
  connect(this, &CRemoteMod::sig_onInvitResult, this,
          &CRemoteMod::slot_onInvitResult);
  // The sides may call at once, from the engine's thread: last.
  if (auto* c = ctrllor())
    c->setListener(this);
  if (auto* e = end())
    e->setListener(this);
  startListening();
}

// Detaching belongs in this destructor: the sides call overrides of this class, which must not be
// entered once its part of the object is gone.
CRemoteMod::~CRemoteMod() {
  detachSides();
  stopListening();
}

void CRemoteMod::releaseModule() {
  detachSides();
  CDetailMod::releaseModule();
}

void CRemoteMod::detachSides() {
  // Each side's setListener waits for a call of it that is running.
  if (auto* c = ctrllor())
    c->setListener(nullptr);
  if (auto* e = end())
    e->setListener(nullptr);
}

// The pointer is fetched afresh and not kept. It is null without a module or when the module has
// no controller side, so callers test it before use.
vexo::nyx::IRemoteCtrllor* CRemoteMod::ctrllor() const {
  return _module ? _module->getRemoteCtrllor() : nullptr;
}

vexo::nyx::IRemoteEnd* CRemoteMod::end() const {
  return _module ? _module->getRemoteEnd() : nullptr;
}

int CRemoteMod::applyCtrl(const QString& userId) {
  auto* c = ctrllor();
  return c ? c->ApplyCtrl(userId.toStdString()) : 0;
}

int CRemoteMod::cancelCtrl(const QString& userId) {
  if (auto* c = ctrllor())
    c->CancelCtrl(userId.toStdString());
  return 0;
}

int CRemoteMod::doApplyCtrl(const QString& userId, int code) {
  auto* e = end();
  return e ? e->DoApplyCtrl(userId.toStdString(), code) : 0;
}

int CRemoteMod::doCancelCtrl(const QString& userId, int code) {
  auto* e = end();
  return e ? e->DoCancelCtrl(userId.toStdString(), code) : 0;
}

int CRemoteMod::onUserLeave(const QString& userId) {
  if (auto* e = end())
    e->onUserLeave(userId.toStdString());
  return 0;
}

int CRemoteMod::terminalCtrl() {
  if (auto* e = end())
    e->terminalCtrl();
  return 0;
}

// The question comes first, and an answer other than 1 sends nothing. |self| has to be taken
// before the box opens: the page may be deleted while the box runs, and then the QPointer turns
// null.
int CRemoteMod::inviteController(const QString& userId) {
  qDebug() << "inviteController:" << userId;
  QPointer<CRemoteMod> self(this);
  const int answer = showQuestionBoxCentered(
      QString::fromUtf8("是否邀请：") + nameOf(userId) +
      QString::fromUtf8(" 控制"));
  // The box ran an event loop: the page or the room may have gone.
  if (!self || !roomWorking("inviteController"))
    return 0;
  if (answer != 1)
    return 0;
  auto* e = end();
  return e ? e->InviteController(userId.toStdString()) : 0;
}

// In mode 12 the controlled side is not consulted: with the controller side at 2003 and the
// controlled side at 2004 the result is 2003.
int CRemoteMod::getStatus() {
  if (!_module)
    return 0;
  switch (_module->getRemoteMode()) {
    case vexo::nyx::IRemoteCtrl::kModeController:
    case vexo::nyx::IRemoteCtrl::kModeBoth:
      if (auto* c = ctrllor())
        return c->getStatus();
      return 0;
    case vexo::nyx::IRemoteCtrl::kModeControlled:
      if (auto* e = end())
        return e->getStatus();
      return 0;
    default:
      return 0;
  }
}

// Uses the same side as getStatus. The controlled side gets terminalCtrl first and reset second,
// an order the unit test checks.
void CRemoteMod::reset() {
  if (!_module)
    return;
  switch (_module->getRemoteMode()) {
    case vexo::nyx::IRemoteCtrl::kModeController:
    case vexo::nyx::IRemoteCtrl::kModeBoth:
      if (auto* c = ctrllor())
        c->reset();
      break;
    case vexo::nyx::IRemoteCtrl::kModeControlled:
      if (auto* e = end()) {
        e->terminalCtrl();
        e->reset();
      }
      break;
    default:
      break;
  }
}

namespace {

// Reduces a side's status to the user's role: 2003 (controlling) gives 1000, 2004 (controlled)
// gives 1001. Anything else is no role, so an application still pending, status 3, gives 0.
int controlStateOf(int status) {
  if (status == vexo::nyx::IRemoteCtrllor::kControlling)
    return vexo::nyx::IRemoteCtrllor::kRoleController;
  if (status == vexo::nyx::IRemoteCtrllor::kControlled)
    return vexo::nyx::IRemoteCtrllor::kRoleControlled;
  return vexo::nyx::IRemoteCtrllor::kRoleNone;
}

}  // namespace

int CRemoteMod::getControlState() {
  return controlStateOf(getStatus());
}

// Asks the side the mode chooses. When this user controls u2 in mode 10 the answer is u2; when u3
// controls this user in mode 11 it is the own id. Empty without a module, without that side or in
// another mode.
QString CRemoteMod::getControlledUserId() {
  if (!_module)
    return QString();
  const int mode = _module->getRemoteMode();
  if (mode == vexo::nyx::IRemoteCtrl::kModeController ||
      mode == vexo::nyx::IRemoteCtrl::kModeBoth) {
    if (auto* c = ctrllor())
      return QString::fromStdString(c->getCtrlInfo().beCtrledUserId);
  } else if (mode == vexo::nyx::IRemoteCtrl::kModeControlled) {
    if (auto* e = end())
      return QString::fromStdString(e->getCtrlInfo().beCtrledUserId);
  }
  return QString();
}

QString CRemoteMod::getControllerUserId() {
  if (!_module)
    return QString();
  const int mode = _module->getRemoteMode();
  if (mode == vexo::nyx::IRemoteCtrl::kModeController ||
      mode == vexo::nyx::IRemoteCtrl::kModeBoth) {
    if (auto* c = ctrllor())
      return QString::fromStdString(c->getCtrlInfo().ctrlUserId);
  } else if (mode == vexo::nyx::IRemoteCtrl::kModeControlled) {
    if (auto* e = end())
      return QString::fromStdString(e->getCtrlInfo().ctrlUserId);
  }
  return QString();
}

void CRemoteMod::setShareScreenRect(int top, int left, int width, int height) {
  if (auto* e = end())
    e->setScreenRect(top, left, width, height);
}

// Listener calls: engine thread; they only hand the event on.

void CRemoteMod::onApplyCtrlResult(const std::string& from,
                                   const std::string& to,
                                   int result) {
  // The lambda captures the arguments by reference, so it has to run before this call returns. The
  // signal carries QString copies, which stay valid while it waits in the GUI thread's queue.
  deliver([&] {
    Q_EMIT sig_onApplyCtrlResult(QString::fromStdString(from),
                                 QString::fromStdString(to), result);
  });
}

void CRemoteMod::onCancelCtrlResult(const std::string& from,
                                    const std::string& to,
                                    int result) {
  deliver([&] {
    Q_EMIT sig_onCancelCtrlResult(QString::fromStdString(from),
                                  QString::fromStdString(to), result);
  });
}

void CRemoteMod::onStopCtrlbyControlEnd(const std::string& from,
                                        const std::string& to) {
  deliver([&] {
    Q_EMIT sig_onStopCtrlbyControlEnd(QString::fromStdString(from),
                                      QString::fromStdString(to));
  });
}

void CRemoteMod::onInvitNotify(const std::string& from,
                               const std::string& to,
                               int code) {
  deliver([&] {
    Q_EMIT sig_onInvitNotify(QString::fromStdString(from),
                             QString::fromStdString(to), code);
  });
}

void CRemoteMod::onApplyCtrlNotify(const std::string& from,
                                   const std::string& to,
                                   int code) {
  deliver([&] {
    Q_EMIT sig_onApplyCtrlNotify(QString::fromStdString(from),
                                 QString::fromStdString(to), code);
  });
}

void CRemoteMod::onCancelCtrlNotify(const std::string& from,
                                    const std::string& to,
                                    int code) {
  deliver([&] {
    Q_EMIT sig_onCancelCtrlNotify(QString::fromStdString(from),
                                  QString::fromStdString(to), code);
  });
}

void CRemoteMod::onInvitResult(const std::string& from,
                               const std::string& to,
                               int result) {
  deliver([&] {
    Q_EMIT sig_onInvitResult(QString::fromStdString(from),
                             QString::fromStdString(to), result);
  });
}

// GUI thread.

QString CRemoteMod::selfId() const {
  return _room_wnd ? _room_wnd->getUserId() : QString();
}

QString CRemoteMod::nameOf(const QString& uid) const {
  return _room_wnd ? _room_wnd->getUserName(uid) : QString();
}

void CRemoteMod::tip(const QString& text) {
  if (_room_wnd)
    _room_wnd->showTipMsg(text, kTipMs);
}

// setApplied(false) turns the menu action back to asking for control, setControlling(false) turns
// the text and colour back to watching. Does nothing while the room has no label.
void CRemoteMod::labelWatching() {
  if (CRemoteTitleLab* label = _room_wnd ? _room_wnd->getRemoteLabe() : nullptr) {
    label->setApplied(false);
    label->setControlling(false);
  }
}

// |from| is the user who applied and |to| the one whose screen was asked for. The own
// application's outcome is shown whatever it is; another user's matters only when it succeeded.
void CRemoteMod::slot_onApplyCtrlResult(QString from, QString to, int code) {
  // A true answer also means _room_wnd is not null, which is why the code below uses it without a
  // test.
  if (!roomWorking("slot_onApplyCtrlResult"))
    return;
  qDebug() << "slot_onApplyCtrlResult:" << from << to << code;
  CRemoteTitleLab* label = _room_wnd->getRemoteLabe();
  if (from == selfId()) {
    // Only code 1 changes the label. A refusal (2), a time-out (4001) or any other code just shows
    // a tip.
    switch (code) {
      case 1:
        if (label)
          label->setApplied(true);
        tip(QString::fromUtf8("申请成功!"));
        if (label)
          label->setControlling(true);
        break;
      case 2:
        tip(QString::fromUtf8("拒绝被控制!"));
        break;
      case 4001:
        tip(QString::fromUtf8("申请超时!"));
        break;
      default:
        tip(QString::fromUtf8("申请失败!"));
        break;
    }
    return;
  }
  if (code != 1)
    return;
  tip(nameOf(from) + QString::fromUtf8("正在控制:") + nameOf(to));
  // Another participant now controls |to|. That ends this user's own
  // control only when |to| is the screen this user watches (or, without a
  // title label, the one this side controls); a control elsewhere leaves
  // it alone.
  const QString watched = label ? label->peerId() : getControlledUserId();
  // The empty test matters because |watched| can be empty too, as when getControlledUserId finds
  // no side; two empty ids would otherwise match and reset the module.
  if (to.isEmpty() || to != watched)
    return;
  labelWatching();
  reset();
}

void CRemoteMod::slot_onCancelCtrlResult(QString from, QString to, int code) {
  if (!roomWorking("slot_onCancelCtrlResult"))
    return;
  if (code != 1)
    tip(QString::fromUtf8("拒绝控制!"));
  // The module forgets the control whatever the answer, so the action
  // offers to apply again in both cases.
  labelWatching();
  qDebug() << "slot_onCancelCtrlResult:" << from << to << code;
}

// The ids are only logged: whichever arrive, the label goes back and the module is reset.
// slot_onCancelCtrlResult, in contrast, does not call reset.
void CRemoteMod::slot_onStopCtrlbyControlEnd(QString controluid,
                                             QString controlendId) {
  if (!roomWorking("slot_onStopCtrlbyControlEnd"))
    return;
  qDebug() << "slot_onStopCtrlbyControlEnd:" << controluid << controlendId;
  tip(QString::fromUtf8("已停止控制!"));
  labelWatching();
  reset();
}

// Code 1 gives this user control, code 3 leaves the label just as it was, and other codes, such as
// 0, put it back to watching.
void CRemoteMod::slot_onInvitNotify(QString contruid,
                                    QString conendId,
                                    int code) {
  if (!roomWorking("slot_onInvitNotify"))
    return;
  Q_UNUSED(contruid);
  Q_UNUSED(conendId);
  if (code == 3)
    return;
  CRemoteTitleLab* label = _room_wnd ? _room_wnd->getRemoteLabe() : nullptr;
  if (code == 1) {
    tip(QString::fromUtf8("你可以控制对方电脑!"));
    if (label) {
      label->setApplied(true);
      label->setControlling(true);
    }
    return;
  }
  labelWatching();
}

// Requests for somebody else's desktop end at the |to| test, so the box opens only for the own
// one.
void CRemoteMod::slot_onApplyCtrlNotify(QString from, QString to, int code) {
  if (!roomWorking("slot_onApplyCtrlNotify"))
    return;
  qDebug() << "onApplyCtrlNotify:" << from << code;
  if (to != selfId())
    return;
  QPointer<CRemoteMod> self(this);
  const int answer = showQuestionBoxCentered(
      QString::fromUtf8("是否接受用户：") + nameOf(from) +
      QString::fromUtf8(" 的控制"));
  // The box ran an event loop: the page or the room may have gone.
  if (!self || !roomWorking("slot_onApplyCtrlNotify"))
    return;
  // Accepting takes both: answer 1 with code 1003 is still refused with doCancelCtrl(from, 2).
  if (answer == 1 && code == 1002) {
    // The module answers 1000 when nothing is pending any more (the
    // request timed out while the box was open): no controller then.
    if (doApplyCtrl(from, 1) == 0)
      _room_wnd->updateInviteUserStatus(from, 1);
    return;
  }
  doCancelCtrl(from, 2);
}

void CRemoteMod::slot_onCancelCtrlNotify(QString from, QString to, int code) {
  if (!roomWorking("slot_onCancelCtrlNotify"))
    return;
  qDebug() << "onCancelCtrlNotify:" << from << code;
  _room_wnd->updateInviteUserStatus(from, 1003);
  if (to == selfId())
    tip(QString::fromUtf8("停止远程控制!"));
  // The module has already ended the control of this desktop (or dropped
  // the request) before telling. Resetting the side the mode chooses here
  // would reset the controller side in mode 12 and end this user's own
  // control of another desktop behind the title label's back.
}

// |from| is the invited controller and |to| the desktop offered. For this user's own desktop, code
// 1 marks the controller, 4000 tells of the time-out and other codes show nothing.
void CRemoteMod::slot_onInvitResult(QString from, QString to, int code) {
  if (!roomWorking("slot_onInvitResult"))
    return;
  const QString me = selfId();
  if (to == me) {
    if (code == 1) {
      _room_wnd->updateInviteUserStatus(from, 1);
      tip(QString::fromUtf8("邀请成功!"));
    } else if (code == 4000) {
      tip(QString::fromUtf8("邀请超时!"));
    }
    return;
  }
  if (code != 1)
    return;
  if (from != me) {
    labelWatching();
    _room_wnd->updateInviteUserStatus(from, 1);
  } else {
    tip(nameOf(from) + QString::fromUtf8("正在控制:") + nameOf(to));
  }
}

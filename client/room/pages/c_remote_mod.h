#pragma once

// The remote-control page: an invisible widget bound to the room's
// remote-control module. It listens to both sides of the module (the
// controller and the controlled desktop), hands each event to the GUI
// thread, asks the sharer whether to accept an application, shows the
// outcome as tips and keeps the title label over the shared screen and the
// screen toolbar's marks in step. The sides are asked from the module on
// every call; a call to a side the module lacks does nothing and returns 0.

#include <string>

#include <QString>

#include "nyx/nyx_remote_ctrl.h"
#include "room/faces/remote_control_face.h"
#include "room/pages/c_detail_mod.h"

class CRemoteMod
    : public CDetailMod<vexo::nyx::IRemoteCtrl,
                        vexo::nyx::IRemoteCtrl::IListener>,
      public vexo::nyx::IRemoteCtrllor::IListener,
      public vexo::nyx::IRemoteEnd::IListener,
      public RemoteControlFace {
  Q_OBJECT
 public:
  CRemoteMod(QWidget* parent,
             RoomWindowFace* roomWnd,
             vexo::nyx::IRemoteCtrl* module);
  ~CRemoteMod() override;

  // The module is about to go: both sides forget the page first.
  void releaseModule();

  int applyCtrl(const QString& userId) override;
  int cancelCtrl(const QString& userId) override;
  // The controlled side's answers; the module's code (1000 when nothing
  // is pending any more, as after its time-out).
  int doApplyCtrl(const QString& userId, int code);
  int doCancelCtrl(const QString& userId, int code);
  int onUserLeave(const QString& userId);
  int terminalCtrl();
  // Asks the own user first; the module's code, 0 without an invitation.
  int inviteController(const QString& userId);
  // Of the side the mode chooses (controller in modes 10 and 12,
  // controlled in 11); 0 in any other mode.
  int getStatus() override;
  void reset();
  int getControlState();
  QString getControlledUserId();
  QString getControllerUserId();
  // The shared monitor's rectangle: top, left, width, height.
  void setShareScreenRect(int top, int left, int width, int height);

  RoomWindowFace* roomWindow() const override { return _room_wnd; }

  // Controller side, engine thread.
  void onApplyCtrlResult(const std::string& ctrlUserId,
                         const std::string& beCtrledUserId,
                         int result) override;
  void onCancelCtrlResult(const std::string& ctrlUserId,
                          const std::string& beCtrledUserId,
                          int result) override;
  void onStopCtrlbyControlEnd(const std::string& ctrlUserId,
                              const std::string& beCtrledUserId) override;
  void onInvitNotify(const std::string& ctrlUserId,
                     const std::string& beCtrledUserId,
                     int code) override;
  // Controlled side, engine thread.
  void onApplyCtrlNotify(const std::string& ctrlUserId,
                         const std::string& beCtrledUserId,
                         int code) override;
  void onCancelCtrlNotify(const std::string& ctrlUserId,
                          const std::string& beCtrledUserId,
                          int code) override;
  void onInvitResult(const std::string& ctrlUserId,
                     const std::string& beCtrledUserId,
                     int result) override;

 Q_SIGNALS:
  void sig_onApplyCtrlResult(QString fromuserid, QString touserid, int code);
  void sig_onCancelCtrlResult(QString fromuserid, QString touserid, int code);
  void sig_onStopCtrlbyControlEnd(QString controluid, QString controlendId);
  void sig_onInvitNotify(QString contruid, QString conendId, int code);
  void sig_onApplyCtrlNotify(QString fromuserid, QString touserid, int code);
  void sig_onCancelCtrlNotify(QString fromuserid, QString touserid, int code);
  void sig_onInvitResult(QString fromuserid, QString touserid, int code);

 protected Q_SLOTS:
  void slot_onApplyCtrlResult(QString fromuserid, QString touserid, int code);
  void slot_onCancelCtrlResult(QString fromuserid, QString touserid, int code);
  void slot_onStopCtrlbyControlEnd(QString controluid, QString controlendId);
  void slot_onInvitNotify(QString contruid, QString conendId, int code);
  void slot_onApplyCtrlNotify(QString fromuserid, QString touserid, int code);
  void slot_onCancelCtrlNotify(QString fromuserid, QString touserid, int code);
  void slot_onInvitResult(QString fromuserid, QString touserid, int code);

 private:
  vexo::nyx::IRemoteCtrllor* ctrllor() const;
  vexo::nyx::IRemoteEnd* end() const;
  void detachSides();
  QString selfId() const;
  QString nameOf(const QString& uid) const;
  void tip(const QString& text);
  // The title label back to watching.
  void labelWatching();
};

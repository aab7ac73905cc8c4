#pragma once

// Remote control of another participant's desktop. Every room has one
// module; it holds up to two sides: the controller, which asks for control
// and sends the mouse and keyboard input of a view of the other desktop,
// and the controlled side, which decides on requests, invites a controller
// and injects the commands it accepts into the local desktop.
//
// A controller and a controlled user are bound by a token: the lowercase
// hexadecimal MD5 of the controller's user id followed by the controlled
// user's id. The operations run on the caller's thread; listener calls
// arrive on the module's signal thread.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx/nyx_module.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IRoom;

// The desktop a control works on.
struct RemoteScreenInfo {
  // The value last given to SetPubScreenUserId.
  std::string pubScreenUserId;
  // 3000 published, 3001 not published, 0 until set.
  int pubStatus = 0;
  // The controlled desktop's size in pixels; 0 until a control sets it.
  int deskWidth = 0;
  int deskHeight = 0;
};

// The control record of one side.
struct RemoteCtrlInfo {
  std::string ctrlUserId;
  std::string beCtrledUserId;
  // The controller as recorded when the control was set up.
  std::string setupCtrlUserId;
  // True on the controller side while it controls.
  bool isController = false;
  RemoteScreenInfo screen;
  // 0 idle, 3 a request waits for its answer, 2003 controlling, 2004 being
  // controlled.
  int status = 0;
};

class IRemoteCtrllor : public IModule {
 public:
  // Control states of getStatus.
  enum { kRequesting = 3, kControlling = 2003, kControlled = 2004 };
  // Roles of getCtrlRole.
  enum { kRoleController = 1000, kRoleControlled = 1001, kRoleNone = 0 };

  class IListener {
   public:
    // The answer to ApplyCtrl: 1 granted, 1005 busy, 4001 no answer in
    // time, another value the controlled user's decision.
    virtual void onApplyCtrlResult(const std::string& ctrlUserId,
                                   const std::string& beCtrledUserId,
                                   int result) = 0;
    virtual void onCancelCtrlResult(const std::string& ctrlUserId,
                                    const std::string& beCtrledUserId,
                                    int result) = 0;
    // The controlled side ended the control.
    virtual void onStopCtrlbyControlEnd(const std::string& ctrlUserId,
                                        const std::string& beCtrledUserId) = 0;
    // 1 this side was invited and controls now; 3 another user was
    // invited; 0 another controller took over this side's control.
    virtual void onInvitNotify(const std::string& ctrlUserId,
                               const std::string& beCtrledUserId,
                               int code) = 0;

   protected:
    virtual ~IListener() {}
  };

  // Null clears it; 0.
  virtual int setListener(IListener* listener) = 0;
  // Asks |userId| for control: 3 while a request is pending, else the
  // send's result.
  virtual int ApplyCtrl(const std::string& userId) = 0;
  // Gives the control of |userId| up (or withdraws the request); the send's
  // result.
  virtual int CancelCtrl(const std::string& userId) = 0;
  // kControlling while this side controls the peer.
  virtual int getStatus() = 0;
  // kRoleController for kControlling, kRoleControlled for kControlled, else
  // kRoleNone.
  virtual int getCtrlRole() = 0;
  virtual std::string getToken() = 0;
  // A window message number (512 to 517) at (x, y) in a view of width x
  // height, sent to the controlled user; 0 without doing anything while
  // not controlling.
  virtual int SendMouseCmd(int message,
                           int x,
                           int y,
                           int width,
                           int height,
                           const std::string& userId) = 0;
  // Only while controlling: one command of the held control keys and the
  // key values (virtual keys with control keys, characters without).
  virtual int SendKeyBoardCmd(const std::vector<int32_t>& controlKeys,
                              const std::vector<int32_t>& keyValues,
                              const std::string& userId) = 0;
  // Back to idle, the request counter from 0.
  virtual void reset() = 0;
  virtual RemoteCtrlInfo getCtrlInfo() = 0;
};

class IRemoteEnd : public IModule {
 public:
  class IListener {
   public:
    // 1002: |ctrlUserId| asks |beCtrledUserId| for control (also for
    // requests to other participants).
    virtual void onApplyCtrlNotify(const std::string& ctrlUserId,
                                   const std::string& beCtrledUserId,
                                   int code) = 0;
    // 1003: the controller cancelled.
    virtual void onCancelCtrlNotify(const std::string& ctrlUserId,
                                    const std::string& beCtrledUserId,
                                    int code) = 0;
    // The answer to InviteController: 1 accepted, 4000 no answer in time.
    virtual void onInvitResult(const std::string& ctrlUserId,
                               const std::string& beCtrledUserId,
                               int result) = 0;

   protected:
    virtual ~IListener() {}
  };

  virtual int setListener(IListener* listener) = 0;
  // The decision on |userId|'s pending request (1 accepts): 1000 when none
  // is pending, else the send's result.
  virtual int DoApplyCtrl(const std::string& userId, int decision) = 0;
  // Refuses |userId|'s pending request with |code|: 1000 when none is
  // pending, else the send's result.
  virtual int DoCancelCtrl(const std::string& userId, int code) = 0;
  // Ends the control this side is in; the send's result.
  virtual int terminalCtrl() = 0;
  // The shared monitor's rectangle in desktop pixels; a width or height of
  // 0 keeps the one before.
  virtual void setScreenRect(int top, int left, int width, int height) = 0;
  virtual int getStatus() = 0;
  virtual int getCtrlRole() = 0;
  virtual std::string getToken() = 0;
  // |userId| left the room: a control with it ends. 0.
  virtual int onUserLeave(const std::string& userId) = 0;
  // Invites |userId| to control this desktop; 0.
  virtual int InviteController(const std::string& userId) = 0;
  // Back to idle: no control, no request pending.
  virtual void reset() = 0;
  virtual RemoteCtrlInfo getCtrlInfo() = 0;
};

class IRemoteCtrl : public IModule {
 public:
  // Modes of setRemoteMode and getRemoteMode.
  enum { kModeController = 10, kModeControlled = 11, kModeBoth = 12 };

  class IListener {
   public:
    virtual ~IListener() {}
  };

  // The room's module, made on first use; null for a null room.
  NYXENGINE_API static IRemoteCtrl* getRemoteCtrlModule(IRoom* room);

  // Creates the sides of |mode| that are missing; any other mode leaves
  // the module without sides. The mode is kept either way.
  virtual void setRemoteMode(int mode) = 0;
  virtual int getRemoteMode() = 0;
  // The controller side, or null.
  virtual IRemoteCtrllor* getRemoteCtrllor() = 0;
  // The controlled side, or null.
  virtual IRemoteEnd* getRemoteEnd() = 0;
  // The module itself reports nothing (its sides do); 0.
  virtual int setListener(IListener* listener) = 0;
};

}  // namespace nyx
}  // namespace vexo

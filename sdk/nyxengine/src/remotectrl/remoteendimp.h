#pragma once

// The controlled side of remote control: receives control requests and
// cancellations, lets the application decide, answers with the pair's
// token, invites a controller on its own, ends a control, and injects the
// commands of the controller it accepted into the local desktop.
//
// A command is injected only while this side is controlled, with the
// pair's token, naming the own user, and sent from the node of the
// accepted controller. Positions are mapped from the shared monitor
// (setScreenRect; the primary monitor by default) onto the whole desktop.

#include <stdint.h>

#include <map>
#include <string>

#include "nyx_os/window_system.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/remotectrl/remotectrlside.h"

namespace rtcimp {

class CRemoteEndImp : public RemoteCtrlSide<vexo::nyx::IRemoteEnd> {
 public:
  // The time-out of an invitation: message id and delay.
  static constexpr int kInviteTimeoutMsg = 10001;
  static constexpr int kInviteTimeoutMs = 10000;

  CRemoteEndImp();
  ~CRemoteEndImp() override;

  // REQUEST_CTRL, RESPOND_INVITE and CMD_CTRL_MSG.
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  void OnMessage(rtcbase::RtMessage* msg) override;

  // vexo::nyx::IRemoteEnd.
  int DoApplyCtrl(const std::string& userId, int decision) override;
  int DoCancelCtrl(const std::string& userId, int code) override;
  int terminalCtrl() override;
  void setScreenRect(int top, int left, int width, int height) override;
  int onUserLeave(const std::string& userId) override;
  int InviteController(const std::string& userId) override;
  void reset() override;

  // The request state: 1002 while a request waits for the decision.
  int requestState();

 private:
  struct Screen {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
  };

  void HandleApplyCtrl(const room_pdu::RequestCtrl& request);
  void HandleCancelCtr(const room_pdu::RequestCtrl& request);
  void HanleEndInviteResult(const std::string& body, int srcNodeId);
  void HandleCtrlCmd(const std::string& body, int srcNodeId);
  void InjectMouse(const room_pdu::MouseMsg& mouse,
                   const Screen& screen,
                   nyx_os::Rect whole);
  void InjectKeys(const room_pdu::KeyBoardMsg& keys);
  void SendKeyV(uint32_t value);
  void OnInviteTimeout();
  // The size a control announces: the shared monitor's once set, else the
  // primary monitor's now.
  void DeskSize(int* width, int* height);
  void RefreshDesktop();
  void ReportCommand(const std::string& detail, int level);

  void Callback_onApplyCtrlNotify(const std::string& ctrlUserId,
                                  const std::string& beCtrledUserId,
                                  int code);
  void Callback_onCancelCtrlNotify(const std::string& ctrlUserId,
                                   const std::string& beCtrledUserId,
                                   int code);
  void Callback_onInvitResult(const std::string& ctrlUserId,
                              const std::string& beCtrledUserId,
                              int result);

  // All under the side lock.
  std::map<std::string, room_pdu::RequestCtrl> m_pending;
  int m_requestState = 0;
  // Whose request made the state 1002.
  std::string m_waitingUserId;
  // The invitation that waits for its answer: whom and with which token.
  std::string m_invitedUserId;
  std::string m_invitedToken;
  Screen m_screen;
  bool m_screenSet = false;
  // The whole desktop, read when a control starts and when the shared
  // monitor is set (commands come many a second).
  nyx_os::Rect m_desktop;
};

}  // namespace rtcimp

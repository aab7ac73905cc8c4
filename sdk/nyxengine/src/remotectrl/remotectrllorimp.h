#pragma once

// The controlling side of remote control: asks another participant for
// control of their desktop or accepts their invitation, keeps the side's
// control record, and turns the mouse and keyboard events of a view of the
// controlled desktop into commands for it. A request unanswered for 10 s
// ends with 4001; an accepting answer ends that wait.

#include <stdint.h>

#include <string>
#include <vector>

#include "room_cmd_2.1.0.pb.h"
#include "src/remotectrl/remotectrlside.h"

namespace rtcimp {

class CRemoteCtrllorImp : public RemoteCtrlSide<vexo::nyx::IRemoteCtrllor> {
 public:
  // The time-out of a request: message id and delay.
  static constexpr int kRequestTimeoutMsg = 10000;
  static constexpr int kRequestTimeoutMs = 10000;

  CRemoteCtrllorImp();
  ~CRemoteCtrllorImp() override;

  // RESPOND_CTRL, REQUEST_INVITE, RESPOND_INVITE and REQUEST_TERMIAL_CTRL.
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  void OnMessage(rtcbase::RtMessage* msg) override;

  // vexo::nyx::IRemoteCtrllor.
  int ApplyCtrl(const std::string& userId) override;
  int CancelCtrl(const std::string& userId) override;
  int SendMouseCmd(int message,
                   int x,
                   int y,
                   int width,
                   int height,
                   const std::string& userId) override;
  int SendKeyBoardCmd(const std::vector<int32_t>& controlKeys,
                      const std::vector<int32_t>& keyValues,
                      const std::string& userId) override;
  void reset() override;

  // |userId| left the room: a control of it, or a request to it, ends.
  void OnUserLeft(const std::string& userId);

 private:
  void HandleApplyCtrlRsp(const room_pdu::RespondCtrl& response);
  void HandleCancelCtrRsp(const room_pdu::RespondCtrl& response, int srcNodeId);
  void HanleEndInvite(const std::string& body, int srcNodeId);
  void HandleInviteAccepted(const std::string& body, int srcNodeId);
  void HandleTerminal(const std::string& body, int srcNodeId);
  // Whether |srcNodeId| is the node of |userId|: what a message says of a
  // control counts only from the participant who decides it.
  bool FromNodeOf(int srcNodeId, const std::string& userId, const char* what);
  void OnRequestTimeout();
  int SendCommand(room_pdu::CmdCtrlMsg& command, const std::string& userId);

  void Callback_onApplyCtrlResult(const std::string& ctrlUserId,
                                  const std::string& beCtrledUserId,
                                  int result);
  void Callback_onCancelCtrlResult(const std::string& ctrlUserId,
                                   const std::string& beCtrledUserId,
                                   int result);
  void Callback_onStopCtrlbyControlEnd(const std::string& ctrlUserId,
                                       const std::string& beCtrledUserId);
  void Callback_onInvitNotify(const std::string& ctrlUserId,
                              const std::string& beCtrledUserId,
                              int code);

  // Whom the pending request asks (side lock).
  std::string m_requestedUserId;
  // Whom the last cancellation went to, until its answer (side lock): the
  // cancel forgets the control at once, the answer still counts from them.
  std::string m_cancelledUserId;
};

}  // namespace rtcimp

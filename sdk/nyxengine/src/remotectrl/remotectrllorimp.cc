#include "src/remotectrl/remotectrllorimp.h"

#include <stdint.h>


namespace rtcimp {

using namespace remotectrl;  // NOLINT: the side's codes

CRemoteCtrllorImp::CRemoteCtrllorImp() = default;

CRemoteCtrllorImp::~CRemoteCtrllorImp() = default;

void CRemoteCtrllorImp::DispatchData(int type,
                                     int /*priority*/,
                                     int srcNodeId,
                                     int /*dstNodeId*/,
                                     const std::string& body) {
  RecordDispatch(false, type);
  switch (type) {
    case room_pdu::RESPOND_CTRL: {
      room_pdu::RespondCtrl response;
      response.ParsePartialFromString(body);
      if (response.cmtype() == kCmdControl) {
        // Receipts and decisions come from the controlled user they name.
        if (FromNodeOf(srcNodeId, response.bectrleduserid(), "RESPOND_CTRL"))
          HandleApplyCtrlRsp(response);
      } else if (response.cmtype() == kCmdCancel) {
        HandleCancelCtrRsp(response, srcNodeId);
      }
      break;
    }
    case room_pdu::REQUEST_INVITE:
      HanleEndInvite(body, srcNodeId);
      break;
    case room_pdu::RESPOND_INVITE:
      HandleInviteAccepted(body, srcNodeId);
      break;
    case room_pdu::REQUEST_TERMIAL_CTRL:
      HandleTerminal(body, srcNodeId);
      break;
    default:
      break;
  }
}

bool CRemoteCtrllorImp::FromNodeOf(int srcNodeId,
                                   const std::string& userId,
                                   const char* what) {
  const int32_t node = userId.empty() ? 0 : getNodeId(userId);
  if (node != 0 && node == srcNodeId)
    return true;
  RTLOG_F(LS_ERROR) << what << " dropped: src=" << srcNodeId
                    << " is not the node of " << userId;
  return false;
}

void CRemoteCtrllorImp::OnMessage(rtcbase::RtMessage* msg) {
  if (msg->message_id == static_cast<uint32_t>(kRequestTimeoutMsg))
    OnRequestTimeout();
}

int CRemoteCtrllorImp::ApplyCtrl(const std::string& userId) {
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    if (m_record.status == kRequesting) {
      RTLOG_F(LS_ERROR) << "error ,remote st = " << m_record.status;
      return kRequesting;
    }
  }
  room_pdu::RequestCtrl request;
  request.set_requid(TakeControllerRequestId());
  request.set_cmtype(room_pdu::ctrl);
  request.set_client(room_pdu::Win_pc);
  request.set_bectrluserid(userId);
  request.set_ctrluserid(getSelfUserId());
  request.set_timestamp(NowSeconds());
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    m_record.status = kRequesting;
    m_requestedUserId = userId;
  }
  RTLOG_F(LS_INFO) << "bectrluserId=" << userId;
  const int rv = Send(room_pdu::REQUEST_CTRL, 0, request);
  if (rv == 0)
    ArmTimer(kRequestTimeoutMsg, kRequestTimeoutMs);
  return rv;
}

int CRemoteCtrllorImp::CancelCtrl(const std::string& userId) {
  room_pdu::RequestCtrl request;
  request.set_requid(TakeControllerRequestId());
  request.set_cmtype(room_pdu::cancle_ctr);
  request.set_client(room_pdu::Win_pc);
  request.set_bectrluserid(userId);
  request.set_ctrluserid(getSelfUserId());
  request.set_timestamp(NowSeconds());
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    ClearRecordLocked();
    m_requestedUserId.clear();
    m_cancelledUserId = userId;
  }
  RTLOG_F(LS_INFO) << "bectrluserId=" << userId;
  return Send(room_pdu::REQUEST_CTRL, 0, request);
}

void CRemoteCtrllorImp::OnRequestTimeout() {
  std::string asked;
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    // Only an unanswered request ends here: a granted one stopped the
    // wait.
    if (m_record.status != kRequesting)
      return;
    asked = m_requestedUserId;
    ClearRecordLocked();
    m_requestedUserId.clear();
  }
  StopTimer(kRequestTimeoutMsg);
  RTLOG_F(LS_WARNING) << "request timed out, bectrluserId=" << asked;
  Callback_onApplyCtrlResult(getSelfUserId(), asked, kRequestTimedOut);
}

void CRemoteCtrllorImp::HandleApplyCtrlRsp(
    const room_pdu::RespondCtrl& response) {
  const std::string self = getSelfUserId();
  bool stopWait = false;
  if (response.ctruserid() == self) {
    stopWait = true;
    std::lock_guard<std::mutex> lock(m_sideLock);
    switch (response.result()) {
      case kAccept:
        m_record.ctrlUserId = self;
        m_record.beCtrledUserId = response.bectrleduserid();
        m_token = response.token();
        m_record.isController = true;
        m_record.screen.deskWidth = response.desk_width();
        m_record.screen.deskHeight = response.desk_height();
        m_record.status = kControlling;
        m_requestedUserId.clear();
        break;
      case kAsking:
        // The controlled user is asked; the decision follows.
        break;
      default:
        // Busy, refused or any other answer: the request is over.
        ClearRecordLocked();
        m_requestedUserId.clear();
        break;
    }
  } else {
    // Another controller's answer ends this side's control (or request)
    // only when it is about the same controlled user.
    std::lock_guard<std::mutex> lock(m_sideLock);
    const std::string& concerned = response.bectrleduserid();
    stopWait = (m_record.status == kControlling &&
                m_record.beCtrledUserId == concerned) ||
               (m_record.status == kRequesting &&
                m_requestedUserId == concerned);
    if (stopWait) {
      ClearRecordLocked();
      m_requestedUserId.clear();
    }
  }
  if (stopWait)
    StopTimer(kRequestTimeoutMsg);
  if (response.ctruserid() == self && response.result() == kAsking)
    return;
  Callback_onApplyCtrlResult(response.ctruserid(), response.bectrleduserid(),
                             response.result());
}

void CRemoteCtrllorImp::HandleCancelCtrRsp(
    const room_pdu::RespondCtrl& response,
    int srcNodeId) {
  // The answer names nobody: it counts from the user this side controls
  // or asks, or else from the one this side's own cancellation went to
  // (which forgot the control before its answer came).
  std::string concerned;
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    concerned = m_record.status == kRequesting ? m_requestedUserId
                                               : m_record.beCtrledUserId;
    if (concerned.empty() && m_record.status != kRequesting)
      concerned = m_cancelledUserId;
  }
  if (!FromNodeOf(srcNodeId, concerned, "cancellation answer"))
    return;
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    ClearRecordLocked();
    m_requestedUserId.clear();
    m_cancelledUserId.clear();
  }
  Callback_onCancelCtrlResult(response.ctruserid(), response.bectrleduserid(),
                              response.result());
}

void CRemoteCtrllorImp::HanleEndInvite(const std::string& body,
                                       int srcNodeId) {
  room_pdu::RequestInvite invite;
  invite.ParsePartialFromString(body);
  if (!FromNodeOf(srcNodeId, invite.bectrleduserid(), "REQUEST_INVITE"))
    return;
  const std::string self = getSelfUserId();
  if (invite.ctruserid() == self) {
    room_pdu::RespondInvite answer;
    answer.set_requid(TakeControllerRequestId());
    answer.set_result(kAccept);
    answer.set_token(invite.token());
    answer.set_ctruserid(self);
    answer.set_bectrleduserid(invite.bectrleduserid());
    RTLOG_F(LS_ERROR) << " cur remote st = " << getStatus();
    Send(room_pdu::RESPOND_INVITE, 0, answer);
    {
      std::lock_guard<std::mutex> lock(m_sideLock);
      m_record.ctrlUserId = self;
      m_record.beCtrledUserId = invite.bectrleduserid();
      m_record.isController = true;
      m_token = invite.token();
      m_record.screen.deskWidth = invite.desk_width();
      m_record.screen.deskHeight = invite.desk_height();
      m_record.setupCtrlUserId = self;
      m_record.status = kControlling;
      m_requestedUserId.clear();
    }
    StopTimer(kRequestTimeoutMsg);
    Callback_onInvitNotify(self, invite.bectrleduserid(), kAccept);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    if (m_record.ctrlUserId != self) {
      m_record.isController = false;
      m_record.status = kIdle;
    }
  }
  Callback_onInvitNotify(invite.ctruserid(), invite.bectrleduserid(),
                         kOtherUserInvited);
}

void CRemoteCtrllorImp::HandleInviteAccepted(const std::string& body,
                                             int srcNodeId) {
  room_pdu::RespondInvite response;
  response.ParsePartialFromString(body);
  if (response.bectrleduserid() == getSelfUserId())
    return;
  if (!FromNodeOf(srcNodeId, response.ctruserid(), "RESPOND_INVITE"))
    return;
  const std::string self = getSelfUserId();
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    // Another controller accepted by the user this side controls.
    if (response.bectrleduserid() == self || m_record.ctrlUserId.empty() ||
        response.ctruserid() == m_record.ctrlUserId ||
        response.bectrleduserid() != m_record.beCtrledUserId)
      return;
    ClearRecordLocked();
  }
  Callback_onInvitNotify(response.ctruserid(), response.bectrleduserid(),
                         kOtherControllerAccepted);
}

void CRemoteCtrllorImp::HandleTerminal(const std::string& body,
                                       int srcNodeId) {
  room_pdu::RequestTermialCtrl request;
  request.ParsePartialFromString(body);
  if (!FromNodeOf(srcNodeId, request.bectrleduserid(),
                  "REQUEST_TERMIAL_CTRL"))
    return;
  if (request.ctruserid() == getSelfUserId()) {
    std::lock_guard<std::mutex> lock(m_sideLock);
    ClearRecordLocked();
  }
  Callback_onStopCtrlbyControlEnd(request.ctruserid(),
                                  request.bectrleduserid());
}

int CRemoteCtrllorImp::SendCommand(room_pdu::CmdCtrlMsg& command,
                                   const std::string& userId) {
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    if (m_record.status != kControlling) {
      RTLOG_F(LS_VERBOSE) << ",remtest" << m_record.status;
      return 0;
    }
    command.set_token(m_token);
  }
  command.set_requestid(TakeControllerRequestId());
  return Send(room_pdu::CMD_CTRL_MSG, getNodeId(userId), command);
}

int CRemoteCtrllorImp::SendMouseCmd(int message,
                                    int x,
                                    int y,
                                    int width,
                                    int height,
                                    const std::string& userId) {
  int deskWidth, deskHeight;
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    if (m_record.status != kControlling) {
      RTLOG_F(LS_VERBOSE) << ",remtest" << m_record.status;
      return 0;
    }
    deskWidth = m_record.screen.deskWidth;
    deskHeight = m_record.screen.deskHeight;
  }
  // The desk size comes from the network: a product beyond the range of
  // int is held at its end rather than cast.
  auto scaled = [](int desk, int size, int pos) {
    const double value = static_cast<double>(desk) / size * pos;
    if (value >= static_cast<double>(INT32_MAX))
      return static_cast<int>(INT32_MAX);
    if (value <= static_cast<double>(INT32_MIN))
      return static_cast<int>(INT32_MIN);
    return static_cast<int>(value);
  };
  int mappedX = 0, mappedY = 0;
  if (!(x == 0 && y == 0) && width != 0 && height != 0) {
    mappedX = scaled(deskWidth, width, x);
    mappedY = scaled(deskHeight, height, y);
  }
  room_pdu::CmdCtrlMsg command;
  command.set_otype(kCommandMouse);
  room_pdu::MouseMsg* mouse = command.mutable_mousev();
  mouse->set_mouset(static_cast<uint32_t>(message));
  mouse->set_x_pos(mappedX);
  mouse->set_y_pos(mappedY);
  return SendCommand(command, userId);
}

int CRemoteCtrllorImp::SendKeyBoardCmd(const std::vector<int32_t>& controlKeys,
                                       const std::vector<int32_t>& keyValues,
                                       const std::string& userId) {
  room_pdu::CmdCtrlMsg command;
  command.set_otype(kCommandKeyboard);
  room_pdu::KeyBoardMsg* keys = command.mutable_keyv();
  for (int32_t key : controlKeys)
    keys->add_cc()->set_keyc(static_cast<uint32_t>(key));
  for (int32_t value : keyValues)
    keys->add_vv()->set_keyv(static_cast<uint32_t>(value));
  return SendCommand(command, userId);
}

void CRemoteCtrllorImp::reset() {
  ResetControllerRequestId();
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    m_token.clear();
    ClearRecordLocked();
    m_requestedUserId.clear();
  }
  StopTimer(kRequestTimeoutMsg);
}

void CRemoteCtrllorImp::OnUserLeft(const std::string& userId) {
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    const bool ours =
        (m_record.status == kControlling &&
         m_record.beCtrledUserId == userId) ||
        (m_record.status == kRequesting && m_requestedUserId == userId);
    if (userId.empty() || !ours)
      return;
    m_token.clear();
    ClearRecordLocked();
    m_requestedUserId.clear();
  }
  StopTimer(kRequestTimeoutMsg);
  Callback_onStopCtrlbyControlEnd(getSelfUserId(), userId);
}

void CRemoteCtrllorImp::Callback_onApplyCtrlResult(
    const std::string& ctrlUserId,
    const std::string& beCtrledUserId,
    int result) {
  RTLOG_F(LS_INFO) << "ctrlUserId=" << ctrlUserId
                   << ",beCtrledUserId=" << beCtrledUserId
                   << ",result=" << result;
  Raise([ctrlUserId, beCtrledUserId, result](Listener* listener) {
    listener->onApplyCtrlResult(ctrlUserId, beCtrledUserId, result);
  });
}

void CRemoteCtrllorImp::Callback_onCancelCtrlResult(
    const std::string& ctrlUserId,
    const std::string& beCtrledUserId,
    int result) {
  RTLOG_F(LS_INFO) << "ctrlUserId=" << ctrlUserId
                   << ",beCtrledUserId=" << beCtrledUserId
                   << ",result=" << result;
  Raise([ctrlUserId, beCtrledUserId, result](Listener* listener) {
    listener->onCancelCtrlResult(ctrlUserId, beCtrledUserId, result);
  });
}

void CRemoteCtrllorImp::Callback_onStopCtrlbyControlEnd(
    const std::string& ctrlUserId,
    const std::string& beCtrledUserId) {
  RTLOG_F(LS_INFO) << "ctrlUserId=" << ctrlUserId
                   << ",beCtrledUserId=" << beCtrledUserId;
  Raise([ctrlUserId, beCtrledUserId](Listener* listener) {
    listener->onStopCtrlbyControlEnd(ctrlUserId, beCtrledUserId);
  });
}

void CRemoteCtrllorImp::Callback_onInvitNotify(
    const std::string& ctrlUserId,
    const std::string& beCtrledUserId,
    int code) {
  RTLOG_F(LS_INFO) << "ctrlUserId=" << ctrlUserId
                   << ",beCtrledUserId=" << beCtrledUserId
                   << ",code=" << code;
  Raise([ctrlUserId, beCtrledUserId, code](Listener* listener) {
    listener->onInvitNotify(ctrlUserId, beCtrledUserId, code);
  });
}

}  // namespace rtcimp

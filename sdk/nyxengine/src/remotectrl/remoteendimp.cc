/*
 * Runs the controlled side of remote control. A participant's request is stored and announced to
 * the listener, and DoApplyCtrl or DoCancelCtrl later looks it up to answer it; InviteController
 * starts from the other end and waits for the invited user's answer. Either way leads to a record
 * with status kControlled, and only then are mouse and keyboard commands checked and injected into
 * the desktop. Record, token, pending requests, invitation and screen geometry are shared under
 * m_sideLock. Methods copy what they need and release that lock before they send, raise an event
 * or call RefreshDesktop, which takes it itself.
 */
#include "src/remotectrl/remoteendimp.h"

#include <stdint.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "nyx_os/input_injector.h"
#include "nyx_os/window_messages.h"
#include "nyx_os/window_system.h"

namespace rtcimp {

using namespace remotectrl;  // NOLINT: the side's codes

namespace {

constexpr char kHandleCtrlCmd[] = "rtcimp::CRemoteEndImp::HandleCtrlCmd";

// Window message numbers of the mouse commands.
constexpr uint32_t kMouseMove = 0x0200;
constexpr uint32_t kLeftDown = 0x0201;
constexpr uint32_t kLeftUp = 0x0202;
constexpr uint32_t kLeftDoubleClick = 0x0203;
constexpr uint32_t kRightDown = 0x0204;
constexpr uint32_t kRightUp = 0x0205;

// The primary monitor and the whole desktop (every monitor); empty
// rectangles when the desktop cannot be read.
void ReadDesktop(nyx_os::Rect* primary, nyx_os::Rect* whole) {
  *primary = nyx_os::Rect();
  *whole = nyx_os::Rect();
  nyx_os::WindowSystem* system = nyx_os::CurrentWindowSystem();
  std::vector<nyx_os::MonitorId> monitors;
  // Both rectangles are already empty here, which is how callers learn that there is no desktop.
  if (!system->EnumerateMonitors(&monitors))
    return;
  bool first = true;
  bool havePrimary = false;
  for (nyx_os::MonitorId monitor : monitors) {
    nyx_os::MonitorInfo info;
    if (!system->GetMonitorInfo(monitor, &info))
      continue;
    // The union starts from the first monitor that can be read, since starting from an empty
    // rectangle would always include the point 0,0. A 1920x1080 monitor at 0,0 and a 1280x1024 one
    // at -1280,0 give left -1280, right 1920 and bottom 1080, a desktop 3200 wide.
    if (first) {
      *whole = info.rect;
    } else {
      whole->left = std::min(whole->left, info.rect.left);
      whole->top = std::min(whole->top, info.rect.top);
      whole->right = std::max(whole->right, info.rect.right);
      whole->bottom = std::max(whole->bottom, info.rect.bottom);
    }
    // The first readable monitor stands in as primary until one flagged as primary turns up and
    // replaces it.
    if (info.primary || (first && !havePrimary)) {
      *primary = info.rect;
      havePrimary = havePrimary || info.primary;
    }
    first = false;
  }
}

// |pixel| (desktop coordinates) normalised over the span of |size| pixels
// from |origin|.
int Normalised(int64_t pixel, int origin, int size) {
  // Saturated: a forged or far-off position must not overflow the cast.
  const double value = (static_cast<double>(pixel) - origin) *
                       nyx_os::kInputCoordinateSpan / size;
  // Written as a negated comparison so that a value that is not a number ends here too instead of
  // reaching the cast.
  if (!(value > std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  if (value >= std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

void Press(nyx_os::InputInjector* input, int key) {
  input->Key(key, true);
}

void Release(nyx_os::InputInjector* input, int key) {
  input->Key(key, false);
}

}  // namespace

// Until setScreenRect is called, the controlled area has the primary monitor's size. No lock is
// needed, as no other thread can know the object yet.
CRemoteEndImp::CRemoteEndImp() {
  nyx_os::Rect primary;
  ReadDesktop(&primary, &m_desktop);
  m_screen.width = primary.width();
  m_screen.height = primary.height();
}

// The window system is asked before the lock is taken, and only the assignment is guarded. Callers
// must not hold m_sideLock: it is not recursive, so they would deadlock.
void CRemoteEndImp::RefreshDesktop() {
  nyx_os::Rect primary, whole;
  ReadDesktop(&primary, &whole);
  std::lock_guard<std::mutex> lock(m_sideLock);
  m_desktop = whole;
}

CRemoteEndImp::~CRemoteEndImp() = default;

void CRemoteEndImp::DispatchData(int type,
                                 int /*priority*/,
                                 int srcNodeId,
                                 int /*dstNodeId*/,
                                 const std::string& body) {
  RecordDispatch(true, type);
  switch (type) {
    case room_pdu::REQUEST_CTRL: {
      room_pdu::RequestCtrl request;
      // Partial parsing does not reject a message for lacking required fields; such fields read as
      // their defaults.
      request.ParsePartialFromString(body);
      if (request.cmtype() == kCmdControl)
        HandleApplyCtrl(request);
      else if (request.cmtype() == kCmdCancel)
        HandleCancelCtr(request);
      break;
    }
    case room_pdu::RESPOND_INVITE:
      HanleEndInviteResult(body, srcNodeId);
      break;
    case room_pdu::CMD_CTRL_MSG:
      HandleCtrlCmd(body, srcNodeId);
      break;
    default:
      break;
  }
}

// Time-outs armed with ArmTimer arrive here on the work thread.
void CRemoteEndImp::OnMessage(rtcbase::RtMessage* msg) {
  if (msg->message_id == static_cast<uint32_t>(kInviteTimeoutMsg))
    OnInviteTimeout();
}

// Separate from the record's status: kAsking while a request waits for a decision, kControlled
// after an acceptance, kIdle, or the code last given to DoCancelCtrl.
int CRemoteEndImp::requestState() {
  std::lock_guard<std::mutex> lock(m_sideLock);
  return m_requestState;
}

// Answers a request at once with a receipt, kAsking or kBusy, and leaves the decision to the
// listener. A request that names another user gets no receipt and is only reported.
void CRemoteEndImp::HandleApplyCtrl(const room_pdu::RequestCtrl& request) {
  if (request.bectrluserid() == getSelfUserId()) {
    room_pdu::RespondCtrl receipt;
    receipt.set_requid(request.requid());
    receipt.set_cmtype(room_pdu::ctrl);
    receipt.set_token("");
    receipt.set_ctruserid(request.ctrluserid());
    receipt.set_bectrleduserid(request.bectrluserid());
    receipt.set_desk_width(0);
    receipt.set_desk_height(0);
    const int32_t requester = getNodeId(request.ctrluserid());
    bool busy;
    {
      std::lock_guard<std::mutex> lock(m_sideLock);
      // Test and mark happen under one lock, so two requests arriving together cannot both be
      // taken. Only an undecided request makes the side busy: during a running control the state
      // is kControlled, and a new request is put to the listener.
      busy = m_requestState == kAsking;
      if (!busy) {
        m_pending.emplace(request.ctrluserid(), request);
        m_requestState = kAsking;
        m_waitingUserId = request.ctrluserid();
      }
    }
    receipt.set_result(busy ? kBusy : kAsking);
    // Sent before the event is raised, so the requester gets its 1002 ahead of any decision the
    // listener makes. A requester turned away with 1005 is neither stored nor announced.
    Send(room_pdu::RESPOND_CTRL, requester, receipt);
    if (busy) {
      RTLOG_F(LS_WARNING) << "busy, ctrluserid=" << request.ctrluserid();
      return;
    }
  }
  Callback_onApplyCtrlNotify(request.ctrluserid(), request.bectrluserid(),
                             kAsking);
}

// Answers the stored request of a user with the given decision; kAccept starts the control.
// Without a stored request nothing is sent and kNotFound is returned.
int CRemoteEndImp::DoApplyCtrl(const std::string& userId, int decision) {
  room_pdu::RequestCtrl request;
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    auto found = m_pending.find(userId);
    if (found == m_pending.end()) {
      RTLOG_F(LS_ERROR) << "no request of " << userId;
      return kNotFound;
    }
    // The entry stays in the map after the decision, because DoCancelCtrl needs it to end an
    // accepted control later.
    request = found->second;
  }
  const std::string self = getSelfUserId();
  const std::string token = PairToken(userId, self);
  int width, height;
  DeskSize(&width, &height);
  // Monitors may have changed since the last reading, and mouse positions are mapped over this
  // rectangle. It has to happen before the lock below is taken.
  if (decision == kAccept)
    RefreshDesktop();
  room_pdu::RespondCtrl answer;
  answer.set_requid(request.requid());
  answer.set_result(decision);
  answer.set_cmtype(room_pdu::ctrl);
  answer.set_token(token);
  answer.set_ctruserid(request.ctrluserid());
  answer.set_bectrleduserid(self);
  answer.set_desk_width(width);
  answer.set_desk_height(height);
  {
    // The state is in place before the answer goes out, so a controller that reacts to the answer
    // at once finds its token and status accepted.
    std::lock_guard<std::mutex> lock(m_sideLock);
    m_token = token;
    if (decision == kAccept) {
      m_record.ctrlUserId = request.ctrluserid();
      m_record.beCtrledUserId = self;
      m_record.isController = false;
      m_record.screen.deskWidth = width;
      m_record.screen.deskHeight = height;
      m_record.setupCtrlUserId = userId;
      m_record.status = kControlled;
      m_requestState = kControlled;
    } else {
      ClearRecordLocked();
      m_requestState = kIdle;
    }
    m_waitingUserId.clear();
  }
  RTLOG_F(LS_INFO) << "ctrluserid=" << userId << ",decision=" << decision;
  return Send(room_pdu::RESPOND_CTRL, 0, answer);
}

// Ends a user's request, or the control that grew out of it, with a code that goes to that user
// and also becomes the request state. Unlike a decision, the answer goes to that user's node alone
// and carries neither user ids nor a token.
int CRemoteEndImp::DoCancelCtrl(const std::string& userId, int code) {
  room_pdu::RequestCtrl request;
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    auto found = m_pending.find(userId);
    if (found == m_pending.end()) {
      RTLOG_F(LS_ERROR) << "no request of " << userId;
      return kNotFound;
    }
    request = found->second;
    m_pending.erase(found);
    // The record is cleared only if this user holds the control; cancelling a mere request leaves
    // another user's control running.
    if (m_record.ctrlUserId == userId) {
      ClearRecordLocked();
      m_token.clear();
    }
    m_requestState = code;
    m_waitingUserId.clear();
  }
  room_pdu::RespondCtrl answer;
  answer.set_requid(request.requid());
  answer.set_result(code);
  answer.set_cmtype(room_pdu::cancle_ctr);
  RTLOG_F(LS_INFO) << "ctrluserid=" << userId << ",code=" << code;
  return Send(room_pdu::RESPOND_CTRL, getNodeId(userId), answer);
}

void CRemoteEndImp::HandleCancelCtr(const room_pdu::RequestCtrl& request) {
  if (request.bectrluserid() == getSelfUserId()) {
    bool ended = false;
    {
      std::lock_guard<std::mutex> lock(m_sideLock);
      // Only the controller of the running control ends it; another
      // participant withdraws no more than its own request.
      ended = m_record.status == kControlled &&
              m_record.ctrlUserId == request.ctrluserid();
      if (ended) {
        ClearRecordLocked();
        m_token.clear();
        m_pending.clear();
      }
      m_requestState = kIdle;
      m_waitingUserId.clear();
    }
    if (ended) {
      // The controller that gave up gets a confirmation with result kAccept. Its node is looked up
      // from the request, since the record has been emptied by now.
      room_pdu::RespondCtrl notice;
      notice.set_requid(TakeControlledRequestId());
      notice.set_result(kAccept);
      notice.set_cmtype(room_pdu::cancle_ctr);
      Send(room_pdu::RESPOND_CTRL, getNodeId(request.ctrluserid()), notice);
    }
  }
  // The listener hears of a cancellation between other users as well, with the same code
  // kCancelled.
  Callback_onCancelCtrlNotify(request.ctrluserid(), request.bectrluserid(),
                              kCancelled);
}

// Ends the control from this side and tells the whole room through destination 0. The local
// listener is not called.
int CRemoteEndImp::terminalCtrl() {
  room_pdu::RequestTermialCtrl request;
  request.set_requid(TakeControlledRequestId());
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    // Copied before the record is cleared below, because the message has to name the controller
    // that loses control.
    request.set_ctruserid(m_record.ctrlUserId);
  }
  request.set_bectrleduserid(getSelfUserId());
  request.set_timestamp(NowSeconds());
  // This message already has its id; the next request of this side starts again from 0.
  ResetControlledRequestId();
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    ClearRecordLocked();
    m_token.clear();
    m_requestState = kIdle;
    m_waitingUserId.clear();
  }
  RTLOG_F(LS_INFO) << "ctruserId=" << request.ctruserid();
  return Send(room_pdu::REQUEST_TERMIAL_CTRL, 0, request);
}

// Settles three independent things for someone who left: a control they held, a request of theirs
// and an invitation to them. Nothing is sent and no event is raised.
int CRemoteEndImp::onUserLeave(const std::string& userId) {
  bool invitationEnds = false;
  const std::string self = getSelfUserId();
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    // An idle record has empty ids, so an empty userId would match it; the invitation below is
    // guarded the same way.
    if (!userId.empty() && m_record.ctrlUserId == userId &&
        m_record.beCtrledUserId == self) {
      ResetControlledRequestId();
      m_token.clear();
      ClearRecordLocked();
    }
    // A request of someone gone can never be decided: it no longer keeps
    // others waiting.
    m_pending.erase(userId);
    if (m_requestState == kAsking && m_waitingUserId == userId) {
      m_requestState = kIdle;
      m_waitingUserId.clear();
    }
    invitationEnds = !userId.empty() && m_invitedUserId == userId;
    if (invitationEnds) {
      m_invitedUserId.clear();
      m_invitedToken.clear();
    }
  }
  // A time-out left in the queue could otherwise cut a later invitation short.
  if (invitationEnds)
    StopTimer(kInviteTimeoutMsg);
  return 0;
}

// Offers control to a user. One invitation waits at a time: a new one replaces the stored user and
// token, so an answer to the earlier one no longer matches.
int CRemoteEndImp::InviteController(const std::string& userId) {
  const std::string self = getSelfUserId();
  const std::string token = PairToken(userId, self);
  room_pdu::RequestInvite invite;
  invite.set_requid(TakeControlledRequestId());
  invite.set_token(token);
  invite.set_ctruserid(userId);
  invite.set_bectrleduserid(self);
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    // The size goes into the record now, because accepting the invitation later fills in the users
    // and the status but no size.
    invite.set_desk_width(m_screen.width);
    invite.set_desk_height(m_screen.height);
    m_record.screen.deskWidth = m_screen.width;
    m_record.screen.deskHeight = m_screen.height;
    // Stored before the send, so that even an immediate answer finds the user and token it is
    // compared with.
    m_invitedUserId = userId;
    m_invitedToken = token;
  }
  RTLOG_F(LS_INFO) << "ctruserId=" << userId;
  const int rv = Send(room_pdu::REQUEST_INVITE, 0, invite);
  if (rv == 0) {
    ArmTimer(kInviteTimeoutMsg, kInviteTimeoutMs);
  } else {
    std::lock_guard<std::mutex> lock(m_sideLock);
    // Between the send and this lock another invitation may have begun; only this call's own entry
    // is withdrawn.
    if (m_invitedUserId == userId) {
      m_invitedUserId.clear();
      m_invitedToken.clear();
    }
  }
  return 0;
}

void CRemoteEndImp::OnInviteTimeout() {
  std::string invited;
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    // An answer, a departure or a reset came first, and there is nothing left to report. Taking
    // the entry under the lock means that either the answer or the time-out reports, not both.
    if (m_invitedUserId.empty())
      return;
    invited = m_invitedUserId;
    m_invitedUserId.clear();
    m_invitedToken.clear();
  }
  // Inviting again arms another time-out; any still queued goes with this one.
  StopTimer(kInviteTimeoutMsg);
  RTLOG_F(LS_WARNING) << "invitation timed out, ctruserId=" << invited;
  Callback_onInvitResult(invited, getSelfUserId(), kInviteTimedOut);
}

// Handles answers to invitations, which pass every participant. Those between two other users skip
// all checks and are only reported; those that name this user as controlled must belong to the
// waiting invitation.
void CRemoteEndImp::HanleEndInviteResult(const std::string& body,
                                         int srcNodeId) {
  room_pdu::RespondInvite response;
  response.ParsePartialFromString(body);
  const std::string self = getSelfUserId();
  // This participant's own controller side answered.
  if (response.ctruserid() == self)
    return;
  if (response.bectrleduserid() == self) {
    // Only the invited controller, from its own node, with the pair's
    // token, answers this side's invitation while it waits.
    const int32_t invitedNode = getNodeId(response.ctruserid());
    {
      std::lock_guard<std::mutex> lock(m_sideLock);
      // All conditions must hold together: an invitation is waiting, the answer names its user and
      // repeats its token, and it comes from that user's node. Node 0 does not count as a match.
      const bool answers = !m_invitedUserId.empty() &&
                           response.ctruserid() == m_invitedUserId &&
                           response.token() == m_invitedToken &&
                           invitedNode != 0 && srcNodeId == invitedNode;
      if (!answers) {
        RTLOG_F(LS_ERROR) << "invitation answer dropped: ctruserId="
                          << response.ctruserid() << ",src=" << srcNodeId;
        return;
      }
      // A refusal uses up the invitation as well, so a second answer to it is dropped.
      m_invitedUserId.clear();
      m_invitedToken.clear();
      if (response.result() == kAccept) {
        m_token = response.token();
        m_record.ctrlUserId = response.ctruserid();
        m_record.beCtrledUserId = self;
        m_record.isController = false;
        m_record.setupCtrlUserId = response.ctruserid();
        m_record.status = kControlled;
      } else {
        RTLOG_F(LS_ERROR) << "error ,remote st = " << response.result();
      }
    }
    StopTimer(kInviteTimeoutMsg);
    // Only after the block above, since RefreshDesktop takes the same lock.
    RefreshDesktop();
  }
  Callback_onInvitResult(response.ctruserid(), response.bectrleduserid(),
                         response.result());
}

void CRemoteEndImp::ReportCommand(const std::string& detail, int level) {
  Report(std::string(kHandleCtrlCmd) + ":" + detail, level);
}

// Checks a command in steps before anything is injected: a control must be running, the token must
// match, the record must name this user, and the sender must be the controller's node. The status
// comes first, so a command without a control costs no parsing.
void CRemoteEndImp::HandleCtrlCmd(const std::string& body, int srcNodeId) {
  int status;
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    status = m_record.status;
  }
  if (status != kControlled) {
    RTLOG_F(LS_VERBOSE) << ",not be controled,cur status=" << status;
    return;
  }
  room_pdu::CmdCtrlMsg command;
  command.ParsePartialFromString(body);
  const std::string self = getSelfUserId();
  bool tokenMatches, namesSelf;
  std::string controller, controlledId;
  Screen screen;
  nyx_os::Rect desktop;
  {
    // A consistent copy of everything the checks and the injection use. Injection then runs
    // without the lock, which InjectMouse depends on when it refreshes the desktop.
    std::lock_guard<std::mutex> lock(m_sideLock);
    tokenMatches = command.token() == m_token;
    namesSelf = m_record.beCtrledUserId == self;
    if (!namesSelf)
      controlledId = m_record.beCtrledUserId;
    controller = m_record.ctrlUserId;
    screen = m_screen;
    desktop = m_desktop;
  }
  if (!tokenMatches) {
    RTLOG_F(LS_ERROR) << ",token errror = m_token";
    ReportCommand(",token errror = m_token", 3);
    return;
  }
  if (!namesSelf) {
    RTLOG_F(LS_ERROR) << ",my userid = " << self
                      << ",controled userid=" << controlledId;
    return;
  }
  // The token travels to every participant with the decision: only the
  // node of the accepted controller commands.
  const int32_t controllerNode = getNodeId(controller);
  if (controllerNode == 0 || srcNodeId != controllerNode) {
    RTLOG_F(LS_ERROR) << "command from node " << srcNodeId
                      << ", not from the controller's " << controllerNode;
    return;
  }
  switch (command.otype()) {
    case kCommandMouse:
      InjectMouse(command.mousev(), screen, desktop);
      break;
    case kCommandKeyboard:
      InjectKeys(command.keyv());
      break;
    // Accepted without effect; unlike an unknown kind, it is not reported.
    case kCommandReserved:
      break;
    default:
      RTLOG_F(LS_ERROR) << ",otype error=" << command.otype();
      ReportCommand(",otype error=" + std::to_string(command.otype()), 2);
      break;
  }
}

// Turns a position inside the controlled area into one normalised over all monitors. With a
// desktop from -1280 that is 3200 wide and an area at left 0, x = 960 lies 2240 pixels in, which
// is 0.7 of the coordinate span.
void CRemoteEndImp::InjectMouse(const room_pdu::MouseMsg& mouse,
                                const Screen& screen,
                                nyx_os::Rect whole) {
  // An empty rectangle means the desktop could not be read earlier. It is read once more, and if
  // it is still empty the command is dropped, which also keeps the division by its size from
  // meeting a zero.
  if (whole.width() <= 0 || whole.height() <= 0) {
    RefreshDesktop();
    std::lock_guard<std::mutex> lock(m_sideLock);
    whole = m_desktop;
  }
  if (whole.width() <= 0 || whole.height() <= 0) {
    RTLOG_F(LS_ERROR) << "no desktop to control";
    return;
  }
  // Over the whole desktop, so that a monitor beside the primary one is
  // reached as well.
  const int x = Normalised(int64_t{screen.left} + mouse.x_pos(), whole.left,
                           whole.width());
  // Widened to 64 bits before adding, because an offset plus a position from the network may
  // exceed int.
  const int y = Normalised(int64_t{screen.top} + mouse.y_pos(), whole.top,
                           whole.height());
  nyx_os::InputInjector* input = nyx_os::CurrentInputInjector();
  // Only a move uses the position. Buttons act wherever the pointer stands, so a controller has to
  // send the move before the click.
  switch (mouse.mouset()) {
    case kMouseMove:
      input->MoveTo(x, y);
      break;
    case kLeftDown:
      input->Button(nyx_os::MouseButton::kLeft, true);
      break;
    case kLeftUp:
      input->Button(nyx_os::MouseButton::kLeft, false);
      break;
    case kLeftDoubleClick:
      // In a window's message sequence a double click follows an ordinary press and release, so
      // one more click completes it here.
      input->Button(nyx_os::MouseButton::kLeft, true);
      input->Button(nyx_os::MouseButton::kLeft, false);
      break;
    case kRightDown:
      input->Button(nyx_os::MouseButton::kRight, true);
      break;
    case kRightUp:
      input->Button(nyx_os::MouseButton::kRight, false);
      break;
    default:
      RTLOG_F(LS_ERROR) << ",no mouse type";
      ReportCommand(",no mouse type", 3);
      break;
  }
}

// Typed keys are what a participant writes (passwords among them): no
// line names a key.
void CRemoteEndImp::InjectKeys(const room_pdu::KeyBoardMsg& keys) {
  // Without control keys the values are characters, typed one after another through SendKeyV. With
  // one or two control keys the first value is taken as a key code and pressed directly, and
  // further values are ignored.
  nyx_os::InputInjector* input = nyx_os::CurrentInputInjector();
  const int n = keys.cc_size();
  const int m = keys.vv_size();
  if (n == 0) {
    for (const room_pdu::KeyValue& value : keys.vv())
      SendKeyV(value.keyv());
    return;
  }
  const int first = static_cast<int>(keys.cc(0).keyc());
  if (n == 1 && m >= 1) {
    const int key = static_cast<int>(keys.vv(0).keyv());
    Press(input, first);
    Press(input, key);
    Release(input, first);
    Release(input, key);
  } else if (n == 1) {
    // A control key without a value is a tap of that key alone.
    Press(input, first);
    Release(input, first);
  } else if (n == 2) {
    const int second = static_cast<int>(keys.cc(1).keyc());
    // Keys go down in order and come up in reverse: 17 and 16 with 88 press 17, 16, 88 and release
    // 88, 16, 17. Without a value the two come up in the order they went down.
    Press(input, first);
    Press(input, second);
    if (m >= 1) {
      const int key = static_cast<int>(keys.vv(0).keyv());
      Press(input, key);
      Release(input, key);
      Release(input, second);
      Release(input, first);
    } else {
      Release(input, first);
      Release(input, second);
    }
  } else {
    // Three or more control keys inject nothing, so none is left held down.
    RTLOG_F(LS_WARNING) << "too many control keys: " << n;
  }
}

// Types one character, given in the low byte of the value, by finding the key and the modifiers
// that produce it in the keyboard layout.
void CRemoteEndImp::SendKeyV(uint32_t value) {
  const int scan =
      nyx_os::VirtualKeyOfCharacter(static_cast<char>(value & 0xFF));
  if (scan < 0) {
    RTLOG_F(LS_WARNING) << "a character without a key";
    return;
  }
  // The shift state the character needs is held around its key.
  int modifiers[3];
  // Each modifier flag adds at most one entry, which is why three places are enough.
  int count = 0;
  if (scan & nyx_os::kKeyScanShift)
    modifiers[count++] = nyx_os::kVkShift;
  if (scan & nyx_os::kKeyScanControl)
    modifiers[count++] = nyx_os::kVkControl;
  if (scan & nyx_os::kKeyScanAlt)
    modifiers[count++] = nyx_os::kVkMenu;
  nyx_os::InputInjector* input = nyx_os::CurrentInputInjector();
  for (int i = 0; i < count; ++i)
    Press(input, modifiers[i]);
  // The low byte is the key itself; the modifier flags lie above it and must not reach the
  // injector.
  Press(input, scan & 0xFF);
  Release(input, scan & 0xFF);
  // Modifiers come up in the reverse of the order they went down, so none stays pressed for the
  // next character.
  for (int i = count; i > 0; --i)
    Release(input, modifiers[i - 1]);
}

// Sets the area that received positions refer to. A width or height of 0 keeps the present size,
// while top and left are always taken over.
void CRemoteEndImp::setScreenRect(int top, int left, int width, int height) {
  RefreshDesktop();
  std::lock_guard<std::mutex> lock(m_sideLock);
  m_screen.top = top;
  m_screen.left = left;
  if (width != 0)
    m_screen.width = width;
  if (height != 0)
    m_screen.height = height;
  // From now on DeskSize answers with this area instead of the primary monitor.
  m_screenSet = true;
}

// The desk size told to a controller: the area chosen with setScreenRect or, before that, the
// primary monitor as it is at this moment.
void CRemoteEndImp::DeskSize(int* width, int* height) {
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    if (m_screenSet) {
      *width = m_screen.width;
      *height = m_screen.height;
      return;
    }
  }
  nyx_os::Rect primary, whole;
  ReadDesktop(&primary, &whole);
  *width = primary.width();
  *height = primary.height();
}

// Drops the control, all requests and a waiting invitation without a message or an event. The
// screen area and the listener stay.
void CRemoteEndImp::reset() {
  ResetControlledRequestId();
  {
    std::lock_guard<std::mutex> lock(m_sideLock);
    m_token.clear();
    ClearRecordLocked();
    m_pending.clear();
    m_requestState = kIdle;
    m_waitingUserId.clear();
    m_invitedUserId.clear();
    m_invitedToken.clear();
  }
  StopTimer(kInviteTimeoutMsg);
}

void CRemoteEndImp::Callback_onApplyCtrlNotify(
    const std::string& ctrlUserId,
    const std::string& beCtrledUserId,
    int code) {
  RTLOG_F(LS_INFO) << "ctrlUserId=" << ctrlUserId
                   << ",beCtrledUserId=" << beCtrledUserId
                   << ",code=" << code;
  // The strings are captured by value, because the event runs later on the signal thread, when the
  // caller's references may be gone.
  Raise([ctrlUserId, beCtrledUserId, code](Listener* listener) {
    listener->onApplyCtrlNotify(ctrlUserId, beCtrledUserId, code);
  });
}

void CRemoteEndImp::Callback_onCancelCtrlNotify(
    const std::string& ctrlUserId,
    const std::string& beCtrledUserId,
    int code) {
  RTLOG_F(LS_INFO) << "ctrlUserId=" << ctrlUserId
                   << ",beCtrledUserId=" << beCtrledUserId
                   << ",code=" << code;
  Raise([ctrlUserId, beCtrledUserId, code](Listener* listener) {
    listener->onCancelCtrlNotify(ctrlUserId, beCtrledUserId, code);
  });
}

void CRemoteEndImp::Callback_onInvitResult(const std::string& ctrlUserId,
                                           const std::string& beCtrledUserId,
                                           int result) {
  RTLOG_F(LS_INFO) << "ctrlUserId=" << ctrlUserId
                   << ",beCtrledUserId=" << beCtrledUserId
                   << ",result=" << result;
  // The result is the invited user's own answer or, from OnInviteTimeout, kInviteTimedOut.
  Raise([ctrlUserId, beCtrledUserId, result](Listener* listener) {
    listener->onInvitResult(ctrlUserId, beCtrledUserId, result);
  });
}

}  // namespace rtcimp

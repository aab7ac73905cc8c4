/*
 * Keeps the history of public and private text messages, sends new ones as room messages and
 * passes received ones to the application's listener. Outgoing text is checked, saved through
 * SaveSentMessage and then sent by SendText. Incoming bodies enter at DispatchData, become records
 * in ReceivedMessage and go through Relay, which saves them and posts the listener call to the
 * signal thread. Both directions meet in SaveMessage, which stamps and trims the shared history
 * map that the two paging calls read. Init must run before public history can be read, and UnInit
 * empties the map.
 */
#include "src/chat/chatimp.h"

#include <sstream>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

// Shares the key space of m_history with user ids, so no participant may have this id. It must
// also pass InputStringArgValid, because public paging goes through the private call.
const char kPublicChatUserId[] = "dummyUserId_vexo_nyx_publicchat";

namespace {

// The type alone tells a public message from a private one, for sending and for receiving, so all
// clients in a room must agree on both values.
constexpr int kPublicTextMsg = 3001;
constexpr int kPrivateTextMsg = 3002;

int32_t NowSeconds() {
  return static_cast<int32_t>(CRtTimeValue::GetTimeOfDay().GetSec());
}

// What the operation log may say of a message: who and how long, never
// the text (the log leaves the machine).
std::string LoggedForm(const vexo::nyx::Message& message) {
  return "Message: [" + message.fromId + " , " + message.fromName +
         " , length " + std::to_string(message.message.size()) + "]";
}

std::string Address(const void* pointer) {
  std::ostringstream out;
  out << pointer;
  return out.str();
}

}  // namespace

ChatImp::ChatImp() : m_historyLock(new std::mutex()) {
  ModuleCallLog::Record("ChatImp::ChatImp");
}

ChatImp::~ChatImp() {
  ModuleCallLog::Record("ChatImp::~ChatImp");
  {
    // The guard's block has to close before the delete below, since leaving it unlocks the mutex.
    std::lock_guard<std::mutex> lock(*m_historyLock);
    m_history.clear();
  }
  delete m_historyLock;
  m_historyLock = nullptr;
}

void ChatImp::Init(RoomModuleHost* room,
                   rtcbase::RtThread* workThread,
                   rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("ChatImp::Init");
  {
    std::lock_guard<std::mutex> lock(*m_historyLock);
    // Creates the empty public conversation, so that paging it before the first message gives 0
    // with a count of 0 instead of 1011.
    m_history[kPublicChatUserId];
  }
  initRoomModule(room, workThread, signalThread);
}

void ChatImp::UnInit() {
  ModuleCallLog::Record("ChatImp::UnInit");
  {
    std::lock_guard<std::mutex> lock(*m_historyLock);
    m_history.clear();
  }
  uninitRoomModule();
}

void ChatImp::DispatchData(int type,
                           int /*priority*/,
                           int srcNodeId,
                           int /*dstNodeId*/,
                           const std::string& body) {
  ModuleCallLog::Record("ChatImp::DispatchData " + std::to_string(type));
  // Any other type is recorded above and otherwise ignored.
  if (type == kPublicTextMsg)
    HandlePublicTextMsg(body, srcNodeId);
  else if (type == kPrivateTextMsg)
    HandlePrivateTextMsg(body, srcNodeId);
}

void ChatImp::OperationLog(const std::string& text) {
  // The pointer is read once, so the one tested is the one called; without a room the line is
  // dropped.
  if (RoomModuleHost* room = m_room)
    room->createLogPduMsg(text, 2, 0);
}

int ChatImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  RTLOG_F(LS_INFO) << "chat m_listener=" << static_cast<void*>(m_listener)
                   << ",listener=" << static_cast<void*>(listener);
  // The listener is not owned: nothing here deletes it, and null turns the reports off.
  m_listener = listener;
  return 0;
}

int ChatImp::SendText(int type, int dstNodeId, const std::string& text) {
  room_pdu::TextMsg message;
  message.set_content(text);
  // This is the time the receivers keep. SaveSentMessage reads the clock on its own, so the
  // sender's record may differ from it by a second.
  message.set_timestamp(NowSeconds());
  return SendData(type, 0, getSelfNodeId(), dstNodeId,
                  room_pdu::SerializeBody(message));
}

int ChatImp::sendPublicMessage(const std::string& message) {
  // The checks run in order and the first nonzero code is returned, with nothing saved or sent.
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(message);
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << __FILE__ << ":" << __LINE__
                      << " rtcimp::ChatImp::sendPublicMessage Failed: "
                      << "(RT_FAILED(rv))";
    return rv;
  }
  RTLOG_F(LS_INFO) << "length=" << message.size();
  OperationLog("rtcimp::ChatImp::sendPublicMessage:");
  // Saved before sending, so the history holds the message whatever SendText returns.
  SaveSentMessage(kPublicChatUserId, message);
  return SendText(kPublicTextMsg, 0, message);
}

int ChatImp::sendPrivateMessage(const std::string& message,
                                const std::string& toId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(message);
  if (rv == 0)
    rv = InputStringArgValid(toId);
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << __FILE__ << ":" << __LINE__
                      << " rtcimp::ChatImp::sendPrivateMessage Failed: "
                      << "(RT_FAILED(rv))";
    return rv;
  }
  RTLOG_F(LS_INFO) << "toId = " << toId;
  OperationLog("rtcimp::ChatImp::sendPrivateMessage:toId = " + toId);
  // The recipient is resolved to a node before anything is saved, so an unknown toId gives 1011
  // and starts no conversation in the history.
  const vexo::nyx::User user =
      m_userManager ? m_userManager->getUser(toId) : vexo::nyx::User();
  if (!user.isValid()) {
    RTLOG_F(LS_INFO) << "Not found user by userId = " << toId;
    return 1011;
  }
  SaveSentMessage(toId, message);
  return SendText(kPrivateTextMsg, user.nodeId, message);
}

void ChatImp::SaveSentMessage(const std::string& key, const std::string& text) {
  vexo::nyx::Message message;
  // Without a user manager the record is still saved, with an empty sender.
  if (m_userManager) {
    message.fromId = m_userManager->getSelfUserId();
    message.fromName = m_userManager->getSelfUser().userName;
  }
  message.message = text;
  message.timestamp = NowSeconds();
  SaveMessage(key, message);
}

void ChatImp::SaveMessage(const std::string& key,
                          vexo::nyx::Message& message) {
  if (message.timestamp == 0)
    message.timestamp = NowSeconds();
  std::lock_guard<std::mutex> lock(*m_historyLock);
  // The first message under a key creates its conversation.
  std::deque<vexo::nyx::Message>& list = m_history[key];
  list.push_back(message);
  // One message is added per call, so dropping one is enough: a full list of 10000 grows to 10001
  // and returns to 10000.
  if (list.size() > kMaxMessages)
    list.pop_front();
  if (list.size() > kWarnMessages) {
    RTLOG_F(LS_WARNING) << "reach max history messages! usrId=" << key
                        << ",size=" << list.size();
  }
}

vexo::nyx::Message ChatImp::ReceivedMessage(const std::string& body,
                                            int srcNodeId) {
  room_pdu::TextMsg text;
  // A partial parse accepts a body that lacks required fields; an absent field reads as its
  // default.
  text.ParsePartialFromString(body);
  // An unknown node gives an empty sender.
  const vexo::nyx::User sender = m_userManager
                                     ? m_userManager->getUserByNodeId(srcNodeId)
                                     : vexo::nyx::User();
  vexo::nyx::Message message;
  message.fromId = sender.userId;
  message.fromName = sender.userName;
  message.message = text.content();
  message.timestamp = text.timestamp();
  return message;
}

void ChatImp::HandlePublicTextMsg(const std::string& body, int srcNodeId) {
  vexo::nyx::Message message = ReceivedMessage(body, srcNodeId);
  CallBack_onPublicMessage(message);
}

void ChatImp::HandlePrivateTextMsg(const std::string& body, int srcNodeId) {
  vexo::nyx::Message message = ReceivedMessage(body, srcNodeId);
  CallBack_onPrivateMessage(message);
}

void ChatImp::CallBack_onPublicMessage(vexo::nyx::Message& message) {
  Relay("rtcimp::ChatImp::CallBack_onPublicMessage", kPublicChatUserId,
        message, true);
}

void ChatImp::CallBack_onPrivateMessage(vexo::nyx::Message& message) {
  Relay("rtcimp::ChatImp::CallBack_onPrivateMessage", message.fromId, message,
        false);
}

void ChatImp::Relay(const char* name,
                    const std::string& key,
                    vexo::nyx::Message& message,
                    bool isPublic) {
  const std::string detail = "m_listener = " + Address(m_listener) + " " +
                             LoggedForm(message);
  RTLOG_F(LS_INFO) << name << " " << detail;
  OperationLog(std::string(name) + ":" + detail);
  // Held over both saving and posting, so received messages are posted in the order in which the
  // history keeps them.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  // Kept first: a zero time becomes the local one before the listener
  // sees the record.
  SaveMessage(std::string(key), message);
  // Without a signal thread or a listener the message stays in the history and is not reported.
  rtcbase::RtThread* events = signalThread();
  if (!events || !m_listener)
    return;
  // The lambda runs after the caller's record is gone, so it carries its own copy, taken once the
  // time is final.
  const vexo::nyx::Message copy = message;
  m_invoker->InvokeAsync(events, [this, copy, isPublic] {
    // Called with no lock held: the listener may send or leave while the
    // worker waits on the module lock for the next message.
    IListener* listener;
    {
      // Read again at delivery: a listener set since the posting gets the message, and one cleared
      // since then gets nothing.
      std::lock_guard<std::recursive_mutex> relay(*m_lock);
      listener = m_listener;
    }
    if (!listener)
      return;
    if (isPublic)
      listener->onPublicMessage(copy);
    else
      listener->onPrivateMessage(copy);
  });
}

int ChatImp::getPublicHistoryMessage(bool reverse,
                                     unsigned begin,
                                     unsigned& count,
                                     std::vector<vexo::nyx::Message>& out) {
  return getPrivateHistoryMessage(kPublicChatUserId, reverse, begin, count,
                                  out);
}

int ChatImp::getPrivateHistoryMessage(const std::string& userId,
                                      bool reverse,
                                      unsigned begin,
                                      unsigned& count,
                                      std::vector<vexo::nyx::Message>& out) {
  if (InputStringArgValid(userId) != 0) {
    RTLOG_F(LS_ERROR) << __FILE__ << ":" << __LINE__
                      << " rtcimp::ChatImp::getPrivateHistoryMessage Failed: "
                      << "(RT_FAILED(rv))";
    return 1008;
  }
  out.clear();
  std::lock_guard<std::mutex> lock(*m_historyLock);
  // Uses find, not the index operator, so that asking for an unknown user does not create a
  // conversation.
  auto found = m_history.find(userId);
  if (found == m_history.end())
    return 1011;
  const std::deque<vexo::nyx::Message>& list = found->second;
  // On entry count is the most to return, on success the number returned. With 10 messages, begin
  // 8 and count 5, forward gives indices 8 and 9, remaining ends at 3 and count becomes 2.
  unsigned remaining = count;
  const size_t n = list.size();
  if (!reverse) {
    for (size_t i = begin; i < n && remaining > 0; ++i, --remaining)
      out.push_back(list[i]);
  } else {
    // Here begin counts back from the newest, and i stays one above the index read, so the
    // unsigned value never passes below zero. With 10 messages, begin 2 and count 3, i starts at 8
    // and indices 7, 6 and 5 are returned. A begin at or past the end gives an empty page and
    // still 0.
    size_t i = begin < n ? n - begin : 0;
    for (; i > 0 && remaining > 0; --i, --remaining)
      out.push_back(list[i - 1]);
  }
  count -= remaining;
  return 0;
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

// Contains the full text, unlike LoggedForm, so it must not feed the operation log.
std::string toString(const Message& message) {
  return "Message: [" + message.fromId + " , " + message.fromName + " , " +
         message.message + "]";
}

}  // namespace nyx
}  // namespace vexo

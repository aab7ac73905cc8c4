#pragma once

// The room's text chat: public and private messages as room messages, the
// listener that hears received ones, and the history of both, which the
// application pages through. Public messages are kept under
// kPublicChatUserId, private ones under the other participant's user id.
//
// Locks: the module lock guards the listener; m_historyLock the history;
// the order is module lock, then history lock.

#include <stddef.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_chat.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

extern const char kPublicChatUserId[];

class ChatImp : public RoomModuleInternal<vexo::nyx::IMChat> {
 public:
  // A conversation keeps at most this many messages, the oldest go first.
  static constexpr size_t kMaxMessages = 10000;
  // Beyond this many a warning is logged for every new message.
  static constexpr size_t kWarnMessages = 1000;

  ChatImp();
  ~ChatImp() override;

  void Init(RoomModuleHost* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;

  // vexo::nyx::IMChat.
  int setListener(IListener* listener) override;
  int sendPublicMessage(const std::string& message) override;
  int sendPrivateMessage(const std::string& message,
                         const std::string& toId) override;
  int getPublicHistoryMessage(bool reverse,
                              unsigned begin,
                              unsigned& count,
                              std::vector<vexo::nyx::Message>& out) override;
  int getPrivateHistoryMessage(const std::string& userId,
                               bool reverse,
                               unsigned begin,
                               unsigned& count,
                               std::vector<vexo::nyx::Message>& out) override;

 private:
  void HandlePublicTextMsg(const std::string& body, int srcNodeId);
  void HandlePrivateTextMsg(const std::string& body, int srcNodeId);
  vexo::nyx::Message ReceivedMessage(const std::string& body, int srcNodeId);
  void CallBack_onPublicMessage(vexo::nyx::Message& message);
  void CallBack_onPrivateMessage(vexo::nyx::Message& message);
  // Logs, keeps the message under |key| and posts it to the listener.
  void Relay(const char* name,
             const std::string& key,
             vexo::nyx::Message& message,
             bool isPublic);
  void SaveSentMessage(const std::string& key, const std::string& text);
  void SaveMessage(const std::string& key, vexo::nyx::Message& message);
  int SendText(int type, int dstNodeId, const std::string& text);
  void OperationLog(const std::string& text);

  IListener* m_listener = nullptr;  // module lock
  std::mutex* m_historyLock;
  std::map<std::string, std::deque<vexo::nyx::Message>> m_history;
};

}  // namespace rtcimp

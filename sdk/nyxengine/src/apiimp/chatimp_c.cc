// The chat module's C functions and the adapter of its listener.

#define NYX_CAPI_SOURCE "../../src/apiimp/chatimp_c.cc"

#include "nyx/nyx_capi_chat.h"

#include <vector>

#include "nyx/nyx_chat.h"
#include "nyx/nyx_room.h"
#include "src/apiimp/capi_frame.h"
#include "src/apiimp/capi_records.h"

namespace rtcimp {

// Passes the engine's chat events on to the application's C table. The base class keeps the table
// and the chat handle; both events go through deliver, which differs only in the table entry it is
// given.
class ChatListener : public vexo::nyx::IMChat::IListener,
                     public CapiAdapter<NYXChatCallback> {
 public:
  ChatListener(const NYXChatCallback* table, vexo::nyx::IMChat* chat)
      : CapiAdapter<NYXChatCallback>(table, chat) {}
  ~ChatListener() override {}

  void onPublicMessage(const vexo::nyx::Message& message) override {
    deliver(table_.onPublicMessage, message);
  }
  void onPrivateMessage(const vexo::nyx::Message& message) override {
    deliver(table_.onPrivateMessage, message);
  }

 private:
  void deliver(void (*entry)(NYXHandle, const NYXMessage*),
               const vexo::nyx::Message& message) {
    // An application may leave entries of its table null; the event is then dropped before any
    // conversion.
    if (!entry)
      return;
    // The record lives on this stack frame, so the pointer is good only during the callback. An
    // application that keeps the message has to copy it.
    NYXMessage record;
    MessageCpp2C(message, record);
    entry(handle_, &record);
  }
};

namespace {

AdapterRegistry<ChatListener>& Chats() {
  // Made on first use and never deleted, so no destructor at process exit can take the registry
  // from a thread still using it.
  static AdapterRegistry<ChatListener>* registry =
      new AdapterRegistry<ChatListener>;
  return *registry;
}

vexo::nyx::IMChat* ChatOf(NYXHandle chat) {
  return static_cast<vexo::nyx::IMChat*>(chat);
}

// A null userId selects the public history, any other the private one with that user. On entry
// *count is the number of messages asked for; CopyArrayOut gets the same pointer to report
// through.
int History(NYXHandle chat,
            const std::string* userId,
            int latestFirst,
            unsigned int begin,
            unsigned int* count,
            NYXMessage** messages) {
  std::vector<vexo::nyx::Message> list;
  unsigned wanted = *count;
  const int rv =
      userId ? ChatOf(chat)->getPrivateHistoryMessage(*userId, latestFirst != 0,
                                                      begin, wanted, list)
             : ChatOf(chat)->getPublicHistoryMessage(latestFirst != 0, begin,
                                                     wanted, list);
  // Runs whatever rv is, so the caller's count is handled after a failed query too; only the
  // return value tells a failure.
  CopyArrayOut(list, count, *messages, MessageCpp2C);
  return rv;
}

// The end of the chat's C layer, when its room ends.
void EndRoomChat(NYXHandle room) {
  // Goes through the public function, so the chat found for the room gets the same handle check
  // and the same teardown as an explicit uninit.
  nyx_chat_uninit(vexo::nyx::IMChat::getChat(static_cast<vexo::nyx::IRoom*>(room)));
}

}  // namespace

NYX_CAPI_ROOM_MODULE_ENDER(7, EndRoomChat);

}  // namespace rtcimp

extern "C" {

int nyx_chat_init(NYXHandle room, const NYXChatCallback* cb, NYXHandle* chat) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(chat);
  vexo::nyx::IMChat* module =
      vexo::nyx::IMChat::getChat(static_cast<vexo::nyx::IRoom*>(room));
  NYX_CAPI_CHECK_HANDLE(module);
  // The table is not checked here: a null cb is accepted.
  return rtcimp::InitModuleAdapter(rtcimp::Chats(), module, cb, chat);
}

int nyx_chat_uninit(NYXHandle chat) {
  NYX_CAPI_CHECK_HANDLE(chat);
  return rtcimp::UninitModuleAdapter(rtcimp::Chats(), rtcimp::ChatOf(chat));
}

int nyx_chat_sendPublicMessage(NYXHandle chat,
                               const char* message,
                               unsigned int length) {
  NYX_CAPI_CHECK_HANDLE(chat);
  NYX_CAPI_CHECK_POINT(message);
  // The length decides, not a terminator: "hello" with length 2 sends "he", and zero bytes inside
  // are kept. The caller must have that many readable bytes.
  return rtcimp::ChatOf(chat)->sendPublicMessage(std::string(message, length));
}

int nyx_chat_sendPrivateMessage(NYXHandle chat,
                                const char* message,
                                unsigned int length,
                                const char* toUserId) {
  NYX_CAPI_CHECK_HANDLE(chat);
  NYX_CAPI_CHECK_POINT(message);
  NYX_CAPI_CHECK_POINT(toUserId);
  // Unlike the message, toUserId has no length and must be terminated.
  return rtcimp::ChatOf(chat)->sendPrivateMessage(std::string(message, length),
                                                  toUserId);
}

int nyx_chat_getPublicHistoryMessage(NYXHandle chat,
                                     int latestFirst,
                                     unsigned int begin,
                                     unsigned int* count,
                                     NYXMessage** messages) {
  NYX_CAPI_CHECK_HANDLE(chat);
  NYX_CAPI_CHECK_POINT(count);
  NYX_CAPI_CHECK_POINT(messages);
  // The array itself may be null only when no messages are asked for; the pointer to it is always
  // needed, as History dereferences it.
  if (*count)
    NYX_CAPI_CHECK_POINT(*messages);
  return rtcimp::History(chat, nullptr, latestFirst, begin, count, messages);
}

int nyx_chat_getPrivateHistoryMessage(NYXHandle chat,
                                      const char* userId,
                                      int latestFirst,
                                      unsigned int begin,
                                      unsigned int* count,
                                      NYXMessage** messages) {
  NYX_CAPI_CHECK_HANDLE(chat);
  NYX_CAPI_CHECK_POINT(userId);
  NYX_CAPI_CHECK_POINT(count);
  NYX_CAPI_CHECK_POINT(messages);
  if (*count)
    NYX_CAPI_CHECK_POINT(*messages);
  // History tells private from public by a null pointer, so even an empty id stays a private
  // query.
  const std::string user(userId);
  return rtcimp::History(chat, &user, latestFirst, begin, count, messages);
}

}  // extern "C"

#pragma once

// Text chat between the participants of a room: public messages to
// everybody, private ones to one participant, and the history of both,
// which the application pages through.
//
// The operations run on the caller's thread; listener calls arrive on the
// thread that initialised the engine.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx/nyx_module.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IRoom;

// One chat message: the sender's wall-clock seconds (or the own clock's
// when the sender gave none), who sent it and the text.
struct Message {
  int32_t timestamp = 0;
  UserId fromId;
  String fromName;
  String message;
};

// "Message: [fromId , fromName , message]".
NYXENGINE_API std::string toString(const Message& message);

class IMChat : public IModule {
 public:
  class IListener {
   public:
    virtual void onPublicMessage(const Message& message) = 0;
    virtual void onPrivateMessage(const Message& message) = 0;

   protected:
    virtual ~IListener() {}
  };

  // The room's chat, made on first use; null for a null room.
  NYXENGINE_API static IMChat* getChat(IRoom* room);

  // Null clears it; 0.
  virtual int setListener(IListener* listener) = 0;
  // 1015 unless joined, 1008 for an empty message; else the send's result
  // (the message is kept in the history either way).
  virtual int sendPublicMessage(const std::string& message) = 0;
  // As above, and 1011 for a participant the room does not know.
  virtual int sendPrivateMessage(const std::string& message,
                                 const std::string& toId) = 0;
  // At most |count| messages from the |begin|th oldest on (|reverse|:
  // from the |begin|th newest on, newest first) into |out|, which is
  // emptied first; |count| becomes the number given.
  virtual int getPublicHistoryMessage(bool reverse,
                                      unsigned begin,
                                      unsigned& count,
                                      std::vector<Message>& out) = 0;
  // The same over the private messages exchanged with |userId|; 1011
  // when there were none, 1008 for an empty id.
  virtual int getPrivateHistoryMessage(const std::string& userId,
                                       bool reverse,
                                       unsigned begin,
                                       unsigned& count,
                                       std::vector<Message>& out) = 0;
};

}  // namespace nyx
}  // namespace vexo

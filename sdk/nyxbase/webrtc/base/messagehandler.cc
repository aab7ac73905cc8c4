/*
 * Clears a dying handler's messages from all registered queues, after derived destructors have
 * run.
 */
#include "webrtc/base/messagehandler.h"

#include "webrtc/base/messagequeue.h"

namespace rtc {

MessageHandler::~MessageHandler() {
  MessageQueueManager::Clear(this);
}

}  // namespace rtc

/*
 * Lets a thread's message loop sleep without any socket I/O: Wait blocks on an event that WakeUp
 * sets, and both socket factories return null.
 */
#include "webrtc/base/nullsocketserver.h"

namespace rtc {

NullSocketServer::NullSocketServer() : event_(false, false) {}

NullSocketServer::~NullSocketServer() {}

bool NullSocketServer::Wait(int cms, bool /*process_io*/) {
  // The result of the event is ignored, so a timeout and a WakeUp look the same to the caller:
  // both return true.
  event_.Wait(cms);
  return true;
}

void NullSocketServer::WakeUp() {
  event_.Set();
}

Socket* NullSocketServer::CreateSocket(int /*family*/, int /*type*/) {
  return nullptr;
}

AsyncSocket* NullSocketServer::CreateAsyncSocket(int /*family*/, int /*type*/) {
  return nullptr;
}

}  // namespace rtc

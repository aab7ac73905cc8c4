/*
 * Holds the listeners in two lists under one recursive lock. listeners_ is the lasting
 * registration; a fan-out copies it into dispatch_ and takes entries off the front until none are
 * left, calling each non-null listener on the way. Because add and remove edit both lists, a
 * callback can change the registration while the walk goes on.
 */
#include "src/nyxbase/signalchannal/signalchannellistenermanager.h"

#include <algorithm>

namespace rtcbase {

SignalChannelListenerManager::SignalChannelListenerManager()
    : lock_(new rtc::CriticalSection()) {}

SignalChannelListenerManager::~SignalChannelListenerManager() {
  {
    // The scope ends before the lock is deleted, since CritScope still has to release it.
    rtc::CritScope scope(lock_);
    listeners_.clear();
    dispatch_.clear();
  }
  delete lock_;
}

int SignalChannelListenerManager::AddListener(
    SignalChannel::Listener* listener) {
  rtc::CritScope scope(lock_);
  if (HasListener(listener))
    return kSignalOperationDone;
  listeners_.push_back(listener);
  dispatch_.push_back(listener);
  return kSignalOk;
}

int SignalChannelListenerManager::RemoveListener(
    SignalChannel::Listener* listener) {
  rtc::CritScope scope(lock_);
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end())
    listeners_.erase(it);
  it = std::find(dispatch_.begin(), dispatch_.end(), listener);
  if (it != dispatch_.end())
    dispatch_.erase(it);
  return kSignalOk;
}

bool SignalChannelListenerManager::HasListener(
    SignalChannel::Listener* listener) {
  rtc::CritScope scope(lock_);
  return std::find(listeners_.begin(), listeners_.end(), listener) !=
         listeners_.end();
}

// Both fan-outs walk the dispatch list, which add and remove keep in step
// with the listener list: a listener removed during the walk is not called
// afterwards, one added is called in the same walk after the earlier ones.
void SignalChannelListenerManager::OnStateChange(
    SignalChannel* channel,
    SignalChannel::SignalState state,
    int code) {
  rtc::CritScope scope(lock_);
  dispatch_ = listeners_;
  while (!dispatch_.empty()) {
    SignalChannel::Listener* listener = dispatch_.front();
    if (listener)
      listener->OnStateChange(channel, state, code);
    // Popped only when it is still in front: with A, B, C, a B that removed itself has left C
    // there, and popping then would skip C.
    if (!dispatch_.empty() && dispatch_.front() == listener)
      dispatch_.pop_front();
  }
}

// When called from DeliverRecords, data points into the record buffer, whose bytes may be
// overwritten later, so a listener that keeps them must copy them.
void SignalChannelListenerManager::OnReceive(SignalChannel* channel,
                                             const char* data,
                                             int len) {
  rtc::CritScope scope(lock_);
  dispatch_ = listeners_;
  while (!dispatch_.empty()) {
    SignalChannel::Listener* listener = dispatch_.front();
    if (listener)
      listener->OnReceive(channel, data, len);
    if (!dispatch_.empty() && dispatch_.front() == listener)
      dispatch_.pop_front();
  }
}

}  // namespace rtcbase

/*
 * Holds packets between the threads that push them and the one that pops them, and judges
 * congestion from its own counts. At fixed intervals of pushes it trims a long queue or compares
 * packets in with packets out and asks the listener for a lower or higher bit rate. After a trim
 * that leaves no key frame, video is refused until one arrives, while other kinds still pass. Each
 * step takes m_lock for itself, and the listener is called without it.
 */
#include "src/livecast/rtmpqueue.h"

#include <string.h>

#include "src/livecast/rtmppusher.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

RtmpQueue::RtmpQueue() {}

RtmpQueue::~RtmpQueue() {
  std::lock_guard<std::mutex> lock(m_lock);
  for (RtmpPacket* packet : _sendDataQueue)
    delete packet;
  _sendDataQueue.clear();
}

void RtmpQueue::SetBitrateListener(IBitrateListener* listener) {
  RTLOG_F(LS_INFO) << "callback:" << static_cast<const void*>(listener);
  m_listener = listener;
}

// Returns true only when this call trimmed the queue; a refused picture also gives false.
bool RtmpQueue::PushPacket(int kind,
                           uint32_t length,
                           uint32_t timestamp,
                           const uint8_t* payload,
                           bool key) {
  uint32_t pushed;
  size_t queued;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // A picture refused below still advances the count, but returns before the periodic steps.
    pushed = ++m_pushed;
    if (m_waitKeyFrame && kind == kRtmpNalUnits) {
      if (!key)
        return false;
      m_waitKeyFrame = false;
    }
    queued = _sendDataQueue.size();
  }

  bool dropped = false;
  // With a threshold of 50, a queue of 50 to 99 loses only old video, and one of 100 or more is
  // emptied. Both helpers lock m_lock themselves, so it must not be held here.
  if (pushed % kDropEvery == 0 && queued >= m_dropThreshold) {
    if (queued < 2 * m_dropThreshold) {
      DropFrames();
    } else {
      CleanQueue();
      std::lock_guard<std::mutex> lock(m_lock);
      m_waitKeyFrame = true;
    }
    dropped = true;
  }

  // The listener is told after the lock is released: it re-enters the
  // encoder, whose own lock the pushing thread may hold already.
  float change = 0.0f;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (pushed % kCheckEvery == 0) {
      const size_t n = _sendDataQueue.size();
      const uint32_t in = pushed - m_pushedAtCheck;
      const uint32_t out = m_popped - m_poppedAtCheck;
      if (in > out) {
        m_goodChecks = 0;
        // 20 in and 17 out is a shortfall of 0.15 and lowers the rate; 20 in and 19 out is 0.05
        // and does so only with more than 30 queued.
        if (static_cast<float>(in - out) / static_cast<float>(in) > 0.1f ||
            n > 30)
          change = -1.0f;
      } else if (n < 2) {
        // Three good checks in a row raise the rate. Without a listener the count keeps growing,
        // so one set later can be told at the next good check.
        if (++m_goodChecks >= 3 && m_listener.load()) {
          m_goodChecks = 0;
          change = 1.0f;
        }
      } else {
        m_goodChecks = 0;
      }
      m_pushedAtCheck = pushed;
      m_poppedAtCheck = m_popped;
    }
    // A drop step that left video waiting for a key frame refuses this
    // packet too: a picture without its reference would only break up.
    if (!(dropped && m_waitKeyFrame && kind == kRtmpNalUnits && !key)) {
      RtmpPacket* packet = new RtmpPacket;
      packet->length = length;
      packet->kind = kind;
      packet->timestamp = timestamp;
      if (payload && length)
        packet->payload.assign(payload, payload + length);
      else
        packet->length = 0;
      packet->key = key ? 1 : 0;
      _sendDataQueue.push_back(packet);
    }
  }
  if (change != 0.0f) {
    if (IBitrateListener* listener = m_listener.load())
      listener->onBiterateChanged(change, 0.0f, 0);
  }
  return dropped;
}

// Null when empty; otherwise the packet now belongs to the caller.
RtmpPacket* RtmpQueue::PopPacket() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (_sendDataQueue.empty())
    return nullptr;
  RtmpPacket* packet = _sendDataQueue.front();
  _sendDataQueue.pop_front();
  ++m_popped;
  return packet;
}

// Drops every kind, audio and parameter sets included. Trimmed packets are not counted as popped,
// so the next check sees them as a shortfall.
void RtmpQueue::CleanQueue() {
  std::lock_guard<std::mutex> lock(m_lock);
  RTLOG_F(LS_INFO) << "CleanQueue, _sendDataQueue:" << _sendDataQueue.size();
  for (RtmpPacket* packet : _sendDataQueue)
    delete packet;
  _sendDataQueue.clear();
}

// Deletes the video before the newest key frame and keeps the rest in order: audio, delta, key,
// delta, key, delta becomes audio, key, delta.
void RtmpQueue::DropFrames() {
  std::lock_guard<std::mutex> lock(m_lock);
  RTLOG_F(LS_INFO) << "DropFrames, _sendDataQueue:" << _sendDataQueue.size();
  // Stays at the size when no key frame is found, so all queued video goes and new video must wait
  // for a key frame.
  size_t keyAt = _sendDataQueue.size();
  bool found = false;
  for (size_t i = _sendDataQueue.size(); i-- > 0;) {
    if (_sendDataQueue[i]->key) {
      keyAt = i;
      found = true;
      break;
    }
  }
  std::deque<RtmpPacket*> kept;
  for (size_t i = 0; i < _sendDataQueue.size(); ++i) {
    RtmpPacket* packet = _sendDataQueue[i];
    if (i < keyAt && packet->kind == kRtmpNalUnits)
      delete packet;
    else
      kept.push_back(packet);
  }
  _sendDataQueue.swap(kept);
  m_waitKeyFrame = !found;
}

size_t RtmpQueue::size() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return _sendDataQueue.size();
}

bool RtmpQueue::waitingForKeyFrame() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_waitKeyFrame;
}

}  // namespace rtcimp

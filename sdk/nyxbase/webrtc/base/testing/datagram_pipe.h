#pragma once

#include <string.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>

#include "webrtc/base/stream.h"
#include "webrtc/base/thread.h"

namespace rtc {

// One end of an in-memory link between two streams, for TLS and DTLS over
// StreamInterface. What one end writes the other reads; every arrival is
// announced with SE_READ posted to the current thread, so that the two
// sides never call into each other directly.
//
// In datagram mode each Write is one datagram and each Read returns one
// (cut to the reader's buffer, the rest lost, as a UDP socket does). In
// stream mode the bytes flow as on a TCP connection. A fate function can
// drop a written datagram or hold it back until the next one has gone
// (reordering); it is told the 0-based index of the write on this end.
class DatagramPipeEnd : public StreamInterface {
 public:
  enum Fate { DELIVER, DROP, HOLD };
  typedef std::function<Fate(size_t index)> FateFunction;

  explicit DatagramPipeEnd(bool datagram_mode = true,
                           StreamState state = SS_OPEN)
      : datagram_mode_(datagram_mode), state_(state) {}
  ~DatagramPipeEnd() override {
    if (peer_)
      peer_->peer_ = nullptr;
  }

  static void Connect(DatagramPipeEnd* a, DatagramPipeEnd* b) {
    a->peer_ = b;
    b->peer_ = a;
  }

  void set_fate(FateFunction fate) { fate_ = std::move(fate); }
  size_t writes() const { return writes_; }
  size_t dropped() const { return dropped_; }

  // Moves an opening end to open and announces it.
  void Open() {
    state_ = SS_OPEN;
    PostEvent(SE_OPEN, 0);
  }

  StreamState GetState() const override { return state_; }

  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int* /*error*/) override {
    if (state_ == SS_CLOSED)
      return SR_EOS;
    if (inbox_.empty())
      return SR_BLOCK;
    std::string& front = inbox_.front();
    const size_t n = std::min(buffer_len, front.size());
    memcpy(buffer, front.data(), n);
    if (datagram_mode_ || n == front.size())
      inbox_.pop_front();
    else
      front.erase(0, n);
    if (read)
      *read = n;
    return SR_SUCCESS;
  }

  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override {
    if (state_ != SS_OPEN) {
      if (error)
        *error = 10057;
      return SR_ERROR;
    }
    if (written)
      *written = data_len;
    std::string datagram(static_cast<const char*>(data), data_len);
    const Fate fate = fate_ ? fate_(writes_) : DELIVER;
    ++writes_;
    if (fate == DROP) {
      ++dropped_;
      return SR_SUCCESS;
    }
    if (fate == HOLD) {
      held_.push_back(std::move(datagram));
      return SR_SUCCESS;
    }
    Deliver(std::move(datagram));
    while (!held_.empty()) {
      Deliver(std::move(held_.front()));
      held_.pop_front();
    }
    return SR_SUCCESS;
  }

  void Close() override { state_ = SS_CLOSED; }

 private:
  void Deliver(std::string datagram) {
    if (!peer_ || peer_->state_ == SS_CLOSED)
      return;
    peer_->inbox_.push_back(std::move(datagram));
    peer_->PostEvent(SE_READ, 0);
  }

  const bool datagram_mode_;
  StreamState state_;
  DatagramPipeEnd* peer_ = nullptr;
  FateFunction fate_;
  std::deque<std::string> inbox_;
  std::deque<std::string> held_;
  size_t writes_ = 0;
  size_t dropped_ = 0;
};

}  // namespace rtc

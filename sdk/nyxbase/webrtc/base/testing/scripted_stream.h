#pragma once

#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "webrtc/base/stream.h"

namespace rtc {

// A stream whose peer is the test: it reads what the test fed, in pieces of
// at most |read_limit| bytes, records what is written, and accepts at most
// |write_capacity| bytes before writes block. Events are emitted only when
// the test calls Signal*, so the test decides when the code under test runs.
//
//   ScriptedStream stream;
//   stream.Feed("HTTP/1.1 200 OK\r\n");   // readable from now on
//   stream.SignalReadable();              // SE_READ
//   stream.FinishInput();                 // then SR_EOS once drained
class ScriptedStream : public StreamInterface {
 public:
  explicit ScriptedStream(StreamState state = SS_OPEN) : state_(state) {}

  // Input.
  void Feed(const std::string& data) { input_ += data; }
  // Once the input is drained, reads give SR_EOS (or SR_ERROR with
  // |read_error| when it is not 0) instead of SR_BLOCK.
  void FinishInput(int read_error = 0) {
    input_finished_ = true;
    read_error_ = read_error;
  }
  size_t pending_input() const { return input_.size() - read_pos_; }
  // Bytes handed out per Read at most (0: no limit).
  size_t read_limit = 0;

  // Output.
  const std::string& written() const { return written_; }
  // The size of every accepted write, in order.
  const std::vector<size_t>& write_calls() const { return write_calls_; }
  // Bytes accepted before writes block; writes fail with |write_error|
  // instead when it is not 0.
  size_t write_capacity = std::numeric_limits<size_t>::max();
  int write_error = 0;
  // Allows |more| further bytes.
  void AllowWrite(size_t more) { write_capacity = written_.size() + more; }

  int closes() const { return closes_; }
  void set_state(StreamState state) { state_ = state; }

  void SignalOpen() {
    state_ = SS_OPEN;
    SignalEvent(this, SE_OPEN | SE_READ | SE_WRITE, 0);
  }
  void SignalReadable() { SignalEvent(this, SE_READ, 0); }
  void SignalWritable() { SignalEvent(this, SE_WRITE, 0); }
  void SignalClosed(int error) {
    state_ = SS_CLOSED;
    SignalEvent(this, SE_CLOSE, error);
  }

  // StreamInterface
  StreamState GetState() const override { return state_; }
  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int* error) override {
    if (pending_input() == 0) {
      if (!input_finished_)
        return SR_BLOCK;
      if (read_error_ != 0) {
        if (error)
          *error = read_error_;
        return SR_ERROR;
      }
      return SR_EOS;
    }
    size_t n = std::min(buffer_len, pending_input());
    if (read_limit > 0)
      n = std::min(n, read_limit);
    memcpy(buffer, input_.data() + read_pos_, n);
    read_pos_ += n;
    if (read)
      *read = n;
    return SR_SUCCESS;
  }
  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override {
    if (write_error != 0) {
      if (error)
        *error = write_error;
      return SR_ERROR;
    }
    const size_t room =
        write_capacity > written_.size() ? write_capacity - written_.size() : 0;
    if (room == 0)
      return SR_BLOCK;
    const size_t n = std::min(room, data_len);
    written_.append(static_cast<const char*>(data), n);
    write_calls_.push_back(n);
    if (written)
      *written = n;
    return SR_SUCCESS;
  }
  void Close() override {
    ++closes_;
    state_ = SS_CLOSED;
  }

 private:
  StreamState state_;
  std::string input_;
  size_t read_pos_ = 0;
  bool input_finished_ = false;
  int read_error_ = 0;
  std::string written_;
  std::vector<size_t> write_calls_;
  int closes_ = 0;
};

}  // namespace rtc

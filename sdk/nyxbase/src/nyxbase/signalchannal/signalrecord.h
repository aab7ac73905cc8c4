#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>

namespace rtcbase {

// A signalling record: two bytes of payload length, big-endian, then the
// payload. The same records run over TCP and, on UDP, inside KCP messages.

// The largest payload a sender puts on the wire: the record size must stay
// positive as a signed 16-bit number, because the server reads it so.
constexpr int kMaxSignalPayload = 32765;
constexpr int kSignalRecordHeader = 2;
// The 10 bytes in front of the open request of every TCP connection.
constexpr int kOpenPrologueSize = 10;

// A new[] buffer of |len| + 2 bytes holding the record of |payload|, and
// its size in |record_size|. Null, with |record_size| untouched, for a null
// payload or a length outside 0 ... kMaxSignalPayload: a longer payload
// would be cut by the 16-bit length and desynchronise the reader.
char* PackSignalRecord(const char* payload, int len, uint16_t* record_size);

// A new[] buffer of |size| bytes (at least 10) whose first 10 bytes are the
// open prologue: 'X', "vexanyx", version 0x0201 big-endian. Null when
// |size| is below 10.
char* MakeOpenPrologue(int size);

// The reassembly buffer of a channel: bytes arrive at its end, whole
// records are cut from its start and delivered in place; the incomplete
// rest moves to the start for the next arrival.
class SignalRecordBuffer {
 public:
  explicit SignalRecordBuffer(size_t capacity);
  ~SignalRecordBuffer();

  // Where new bytes go, and how many fit.
  char* free_data() { return data_ + held_; }
  size_t free_size() const { return capacity_ - held_; }
  bool full() const { return held_ == capacity_; }
  // |n| bytes were written at free_data().
  void Added(size_t n) { held_ += n; }
  size_t held() const { return held_; }
  size_t capacity() const { return capacity_; }

  // Zeroes the buffer and forgets what it held.
  void Reset();

  struct CutResult {
    int records;
    // Bytes of an incomplete record moved to the start after records were
    // cut before them.
    bool moved_rest;
    // The delivery asked to stop: the buffer was not touched afterwards.
    bool stopped;
  };
  // Cuts every whole record and calls |deliver| with a pointer into the
  // buffer and the payload length. |deliver| returns false when the buffer
  // may no longer be touched (the channel was disconnected or reset during
  // the call); cutting then stops at once.
  CutResult Cut(const std::function<bool(const char*, int)>& deliver);

 private:
  char* data_;
  size_t capacity_;
  size_t held_;

  SignalRecordBuffer(const SignalRecordBuffer&) = delete;
  SignalRecordBuffer& operator=(const SignalRecordBuffer&) = delete;
};

}  // namespace rtcbase

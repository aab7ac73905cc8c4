#pragma once

// What the application sees of a data channel: its settings, the message
// it sends and receives, and the observer of its events.

#include <stdint.h>

#include <string>

#include "webrtc/base/buffer.h"
#include "webrtc/base/refcount.h"

namespace webrtc {

struct DataChannelInit {
  bool reliable = false;          // only checked for RTP channels
  bool ordered = true;
  int32_t maxRetransmitTime = -1;  // milliseconds; -1 unset
  int32_t maxRetransmits = -1;     // -1 unset
  std::string protocol;
  bool negotiated = false;  // negotiated out of band
  int32_t id = -1;          // SCTP stream id; -1 not yet assigned
};

// The channel's own settings: the application's plus its part in the open
// handshake.
struct DataChannelConfig : public DataChannelInit {
  enum OpenRole { Opener = 0, Acker = 1, NoHandshake = 2 };

  DataChannelConfig() {}
  explicit DataChannelConfig(const DataChannelInit& init)
      : DataChannelInit(init), openRole(init.negotiated ? NoHandshake : Opener) {}

  OpenRole openRole = Opener;
};

struct DataMessage {
  DataMessage() {}
  DataMessage(const rtc::Buffer& data, bool binary)
      : data(data), binary(binary) {}
  DataMessage(const std::string& text, bool binary)
      : data(text.data(), text.size()), binary(binary) {}

  size_t size() const { return data.size(); }

  rtc::Buffer data;
  bool binary = false;
};

class ChannelEventObserver {
 public:
  virtual void OnStateChanged() = 0;
  virtual void OnDataMessage(const DataMessage& message) = 0;
  virtual void OnBufferedAmountChanged(uint64_t previous_amount) {
    (void)previous_amount;
  }

 protected:
  virtual ~ChannelEventObserver() {}
};

// A data channel as the application sees it (through a proxy on the
// signalling thread).
class DataChannelInterface : public rtc::RefCountInterface {
 public:
  enum DataState { kConnecting = 0, kOpen = 1, kClosing = 2, kClosed = 3 };

  virtual void SetObserver(ChannelEventObserver* observer) = 0;
  virtual void ClearObserver() = 0;
  virtual std::string label() const = 0;
  virtual bool reliable() const = 0;
  virtual bool ordered() const = 0;
  virtual uint16_t maxRetransmitTime() const = 0;
  virtual uint16_t maxRetransmits() const = 0;
  virtual std::string protocol() const = 0;
  virtual bool negotiated() const = 0;
  virtual int id() const = 0;
  virtual DataState state() const = 0;
  virtual uint64_t bufferedAmount() const = 0;
  virtual void Close() = 0;
  // False when the message was neither sent nor queued.
  virtual bool Send(const DataMessage& message) = 0;

 protected:
  ~DataChannelInterface() override {}
};

}  // namespace webrtc

// Bytes from an HTTP peer through the message engine: the first byte picks a
// request or a response and the size of each read (so that lines and chunk
// sizes are cut at every place); the rest is what the peer sends, then the
// connection ends. The engine must complete exactly once, never hold more
// body than the limit, and never fail a check.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/base/checks.h"
#include "webrtc/base/httpbase.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/testing/scripted_stream.h"

namespace {

class Observer : public rtc::HttpObserver {
 public:
  rtc::HttpErrorCode onHttpHeadersReceived(bool, uint32_t*) override {
    return rtc::HE_NONE;
  }
  void onHttpComplete(rtc::HttpBaseMode, rtc::HttpErrorCode) override {
    ++completions;
  }
  void onHttpStreamClosed(rtc::HttpErrorCode) override {}
  int completions = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const bool request = data[0] & 1;
  const size_t read_limit = (data[0] >> 1) == 0 ? 0 : (data[0] >> 1);
  rtc::ScriptedStream stream;
  stream.read_limit = read_limit;
  stream.Feed(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  stream.FinishInput();

  std::unique_ptr<rtc::HttpBase> base(new rtc::HttpBase);
  Observer observer;
  base->notify(&observer);
  RTC_CHECK(base->attach(&stream));
  rtc::HttpRequestMessage request_message;
  rtc::HttpResponseMessage response_message;
  rtc::HttpMessage* message = request
                                  ? static_cast<rtc::HttpMessage*>(&request_message)
                                  : static_cast<rtc::HttpMessage*>(&response_message);
  rtc::MemoryStream* body = new rtc::MemoryStream;
  message->setBody(body);
  base->recv(message);
  for (size_t i = 0; i < 4 * size + 8 && observer.completions == 0; ++i)
    stream.SignalReadable();
  RTC_CHECK_EQ(1, observer.completions);
  uint32_t body_size = 0;
  RTC_CHECK(body->GetSize(&body_size));
  RTC_CHECK_LE(body_size, rtc::kHttpMaxContentLength);
  base->detach();
  return 0;
}

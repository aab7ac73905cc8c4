#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/httpcommon.h"
#include "webrtc/base/sigslot.h"

namespace rtc {

class StreamInterface;

// Where the line and chunk parser stands in a message.
enum HttpParserState {
  ST_START_LINE = 0,
  ST_HEADERS = 1,
  ST_CHUNK_SIZE = 2,
  ST_CHUNK_END = 3,
  ST_TRAILERS = 4,
  ST_DATA = 5,
  ST_COMPLETE = 6,
};

// What a processing step asks for next: more input, a pause until the body
// stream takes data again, or the end of the message (successful or not).
enum ParseResult { PR_CONTINUE = 0, PR_BLOCK = 1, PR_COMPLETE = 2 };

// Splits an HTTP/1.x message into its start line, header lines and body
// (sized, chunked or running to the end of the connection) and hands each
// part to the subclass.
class HttpParser {
 public:
  HttpParser();
  virtual ~HttpParser();

  // Start line next, not chunked, size unknown.
  void reset();
  // Parses what it can of |buffer|; |*processed| tells how many bytes were
  // used up. A header line must arrive whole: the caller keeps the rest and
  // offers it again with more data.
  ParseResult ProcessBuffer(const char* buffer,
                            size_t len,
                            size_t* processed,
                            HttpErrorCode* error);
  // Ends the message with |error| unless it has ended already.
  void complete(HttpErrorCode error);

  HttpParserState state() const { return state_; }
  bool chunked() const { return chunked_; }
  // Body bytes still expected in the current chunk or body; kHttpUnknownSize
  // when the body runs to the end of the connection.
  uint32_t data_size() const { return data_size_; }

 protected:
  ParseResult ProcessLine(const char* line, size_t len, HttpErrorCode* error);

  virtual ParseResult ProcessStartLine(const char* line,
                                       size_t len,
                                       HttpErrorCode* error) = 0;
  virtual ParseResult ProcessHeaderLine(const char* name,
                                        size_t nlen,
                                        const char* value,
                                        size_t vlen,
                                        HttpErrorCode* error) = 0;
  virtual ParseResult ProcessHeadersEnd(bool chunked,
                                        uint32_t* data_size,
                                        HttpErrorCode* error) = 0;
  virtual ParseResult ProcessData(const char* data,
                                  size_t len,
                                  size_t* read,
                                  HttpErrorCode* error) = 0;
  virtual void OnComplete(HttpErrorCode err) = 0;

  HttpParserState state_;
  bool chunked_;
  uint32_t data_size_;
  // Body bytes taken so far: chunked and unsized bodies are held to the
  // limit of an announced length (kHttpMaxContentLength) too.
  uint64_t body_received_;
};

enum HttpBaseMode { HM_NONE = 0, HM_CONNECT = 1, HM_RECV = 2, HM_SEND = 3 };

// Told the end of each phase of HttpBase.
class HttpObserver {
 public:
  virtual ~HttpObserver() {}
  // The headers of a received message are in; the observer may change the
  // body size (0 for a body-less response). A non-zero result ends the
  // receive with that code.
  virtual HttpErrorCode onHttpHeadersReceived(bool chunked,
                                              uint32_t* data_size) = 0;
  // A mode ended: the stream opened (HM_CONNECT), the message was sent or
  // received, or the operation failed with |err|.
  virtual void onHttpComplete(HttpBaseMode mode, HttpErrorCode err) = 0;
  // The stream closed while no operation was in progress.
  virtual void onHttpStreamClosed(HttpErrorCode err) = 0;
};

// Writes one HTTP/1.x message to a stream, or reads one from it, without
// blocking: driven by the stream's events and by those of the message's body
// stream, it reports the end of every phase to its observer exactly once.
// Single-threaded: everything happens on the thread that drives the stream.
class HttpBase : public HttpParser, public sigslot::has_slots<> {
 public:
  HttpBase();
  ~HttpBase() override;

  void notify(HttpObserver* notify) { notify_ = notify; }
  // Takes |stream| (not owned) for the next operations; refused while an
  // operation runs or another stream is attached. A stream still opening
  // makes the engine wait for it (HM_CONNECT).
  bool attach(StreamInterface* stream);
  StreamInterface* stream() { return http_stream_; }
  // Hands the stream back; null while an operation runs.
  StreamInterface* detach();
  bool isConnected() const;

  // Writes |data|: start line, headers in store order, then its body as it
  // is. |data| must outlive the operation.
  void send(HttpMessage* data);
  // Reads a message into |data|.
  void recv(HttpMessage* data);
  // Ends a running operation with |err| and closes the stream.
  void abort(HttpErrorCode err);

  HttpBaseMode mode() const { return mode_; }

  // When the stream opened, and the last writable (send) and readable
  // (receive) events: rtc::Time, 0 until they happened.
  uint32_t connect_time() const { return connect_time_; }
  uint32_t send_time() const { return send_time_; }
  uint32_t recv_time() const { return recv_time_; }

  // Bytes handed to the stream by sends and taken from it by receives since
  // the counts were last reset: whether anything of a request left the
  // machine, and whether anything of a response arrived.
  uint64_t bytes_sent() const { return bytes_sent_; }
  uint64_t bytes_received() const { return bytes_received_; }
  void reset_byte_counts() { bytes_sent_ = bytes_received_ = 0; }

  // The receive and send buffer. A header block to send and a single header
  // line received must fit in it.
  static constexpr size_t kBufferSize = 1024 * 1024;

 protected:
  // Receives until the message ends (true, |*err| set), the stream or the
  // body stream blocks, or a pass limit is reached (false).
  bool DoReceiveLoop(HttpErrorCode* err);
  void read_and_process_data();
  void flush_data();
  // Queues header lines from the current header position; true when the
  // buffer must be written before more fit.
  bool queue_headers();
  void do_complete(HttpErrorCode err = HE_NONE);

  void OnHttpStreamEvent(StreamInterface* stream, int events, int error);
  void OnDocumentEvent(StreamInterface* stream, int events, int error);

  // HttpParser
  ParseResult ProcessStartLine(const char* line,
                               size_t len,
                               HttpErrorCode* error) override;
  ParseResult ProcessHeaderLine(const char* name,
                                size_t nlen,
                                const char* value,
                                size_t vlen,
                                HttpErrorCode* error) override;
  ParseResult ProcessHeadersEnd(bool chunked,
                                uint32_t* data_size,
                                HttpErrorCode* error) override;
  ParseResult ProcessData(const char* data,
                          size_t len,
                          size_t* read,
                          HttpErrorCode* error) override;
  void OnComplete(HttpErrorCode err) override;

 private:
  // Closes the stream and maps the socket error of its end to an HTTP code.
  HttpErrorCode HandleStreamClose(int error);
  void SubscribeToBody();
  void UnsubscribeFromBody();

  HttpBaseMode mode_;
  HttpMessage* data_;
  HttpObserver* notify_;
  StreamInterface* http_stream_;
  char buffer_[kBufferSize];
  size_t len_;
  bool ignore_data_;
  HttpMessage::const_iterator header_;
  uint32_t connect_time_;
  uint32_t send_time_;
  uint32_t recv_time_;
  uint64_t bytes_sent_;
  uint64_t bytes_received_;

  RTC_DISALLOW_COPY_AND_ASSIGN(HttpBase);
};

}  // namespace rtc

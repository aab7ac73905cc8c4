#include "webrtc/base/httpbase.h"

#include <ctype.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/timeutils.h"

namespace rtc {

namespace {

// The SSPI status of a peer certificate past its validity, as a TLS stream
// reports it.
const int kSecECertExpired = static_cast<int>(0x80090328u);

bool MatchHeader(const char* str, size_t len, HttpHeaderId header) {
  const char* const name = ToString(header);
  return strlen(name) == len && strncasecmp(str, name, len) == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// A chunk size line: hexadecimal digits only (an extension after ";" is not
// understood), below kHttpUnknownSize, which means "runs to the end".
bool ParseChunkSize(const char* line, size_t len, uint32_t* size) {
  if (len == 0)
    return false;
  uint64_t value = 0;
  for (size_t i = 0; i < len; ++i) {
    const int digit = HexValue(line[i]);
    if (digit < 0)
      return false;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value >= kHttpUnknownSize)
      return false;
  }
  *size = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

// HttpParser

HttpParser::HttpParser() {
  reset();
}

HttpParser::~HttpParser() {}

void HttpParser::reset() {
  state_ = ST_START_LINE;
  chunked_ = false;
  data_size_ = kHttpUnknownSize;
  body_received_ = 0;
}

ParseResult HttpParser::ProcessBuffer(const char* buffer,
                                      size_t len,
                                      size_t* processed,
                                      HttpErrorCode* error) {
  *processed = 0;
  *error = HE_NONE;

  if (state_ >= ST_COMPLETE)
    return PR_COMPLETE;

  while (true) {
    if (state_ < ST_DATA) {
      size_t pos = *processed;
      while (pos < len && buffer[pos] != '\n')
        ++pos;
      if (pos >= len)
        break;
      const char* line = buffer + *processed;
      size_t line_len = pos - *processed;
      *processed = pos + 1;
      while (line_len > 0 &&
             isspace(static_cast<unsigned char>(line[line_len - 1]))) {
        --line_len;
      }
      const ParseResult result = ProcessLine(line, line_len, error);
      if (result != PR_CONTINUE)
        return result;
    } else if (data_size_ == 0) {
      if (!chunked_)
        return PR_COMPLETE;
      state_ = ST_CHUNK_END;
    } else {
      size_t available = len - *processed;
      if (available == 0)
        break;
      if (data_size_ != kHttpUnknownSize && available > data_size_)
        available = data_size_;
      if (body_received_ + available > kHttpMaxContentLength) {
        // A hostile or broken server could otherwise fill memory with an
        // endless chunked or unsized body.
        LOG(LS_WARNING) << "HTTP body longer than " << kHttpMaxContentLength
                        << " bytes";
        *error = HE_OVERFLOW;
        return PR_COMPLETE;
      }
      size_t read = 0;
      const ParseResult result =
          ProcessData(buffer + *processed, available, &read, error);
      if (result != PR_CONTINUE)
        return result;
      *processed += read;
      body_received_ += read;
      if (data_size_ != kHttpUnknownSize)
        data_size_ -= static_cast<uint32_t>(read);
    }
  }
  return PR_CONTINUE;
}

ParseResult HttpParser::ProcessLine(const char* line,
                                    size_t len,
                                    HttpErrorCode* error) {
  switch (state_) {
    case ST_START_LINE:
      state_ = ST_HEADERS;
      return ProcessStartLine(line, len, error);

    case ST_HEADERS:
      if (len > 0) {
        const char* value = static_cast<const char*>(memchr(line, ':', len));
        if (!value) {
          *error = HE_PROTOCOL;
          return PR_COMPLETE;
        }
        const size_t nlen = value - line;
        const char* const eol = line + len;
        do {
          ++value;
        } while (value < eol && isspace(static_cast<unsigned char>(*value)));
        const size_t vlen = eol - value;
        if (MatchHeader(line, nlen, HH_CONTENT_LENGTH)) {
          // The receiver reserves memory for the announced length: read it
          // strictly and within bounds.
          const HttpErrorCode length_error =
              HttpParseContentLength(value, vlen, &data_size_);
          if (length_error != HE_NONE) {
            *error = length_error;
            return PR_COMPLETE;
          }
        } else if (MatchHeader(line, nlen, HH_TRANSFER_ENCODING)) {
          if (vlen == 7 && strncasecmp(value, "chunked", 7) == 0) {
            chunked_ = true;
          } else if (vlen == 8 && strncasecmp(value, "identity", 8) == 0) {
            chunked_ = false;
          } else {
            *error = HE_PROTOCOL;
            return PR_COMPLETE;
          }
        }
        return ProcessHeaderLine(line, nlen, value, vlen, error);
      }
      state_ = chunked_ ? ST_CHUNK_SIZE : ST_DATA;
      return ProcessHeadersEnd(chunked_, &data_size_, error);

    case ST_CHUNK_SIZE:
      if (!ParseChunkSize(line, len, &data_size_)) {
        *error = HE_PROTOCOL;
        return PR_COMPLETE;
      }
      state_ = (data_size_ == 0) ? ST_TRAILERS : ST_DATA;
      break;

    case ST_CHUNK_END:
      if (len > 0) {
        *error = HE_PROTOCOL;
        return PR_COMPLETE;
      }
      state_ = chunked_ ? ST_CHUNK_SIZE : ST_DATA;
      break;

    case ST_TRAILERS:
      if (len == 0)
        return PR_COMPLETE;
      // Trailer fields carry nothing this client uses.
      break;

    default:
      break;
  }
  return PR_CONTINUE;
}

void HttpParser::complete(HttpErrorCode error) {
  if (state_ < ST_COMPLETE) {
    state_ = ST_COMPLETE;
    OnComplete(error);
  }
}

// HttpBase

HttpBase::HttpBase()
    : mode_(HM_NONE),
      data_(nullptr),
      notify_(nullptr),
      http_stream_(nullptr),
      len_(0),
      ignore_data_(false),
      connect_time_(0),
      send_time_(0),
      recv_time_(0),
      bytes_sent_(0),
      bytes_received_(0) {}

HttpBase::~HttpBase() {}

bool HttpBase::isConnected() const {
  return http_stream_ != nullptr && http_stream_->GetState() == SS_OPEN;
}

bool HttpBase::attach(StreamInterface* stream) {
  if (mode_ != HM_NONE || http_stream_ != nullptr || stream == nullptr)
    return false;
  http_stream_ = stream;
  http_stream_->SignalEvent.connect(this, &HttpBase::OnHttpStreamEvent);
  mode_ = (http_stream_->GetState() == SS_OPENING) ? HM_CONNECT : HM_NONE;
  // Bytes left from another connection mean nothing on this one.
  len_ = 0;
  return true;
}

StreamInterface* HttpBase::detach() {
  if (mode_ != HM_NONE)
    return nullptr;
  StreamInterface* stream = http_stream_;
  http_stream_ = nullptr;
  if (stream)
    stream->SignalEvent.disconnect(this);
  return stream;
}

void HttpBase::send(HttpMessage* data) {
  RTC_DCHECK(data != nullptr);
  if (mode_ != HM_NONE)
    return;
  if (!isConnected()) {
    OnHttpStreamEvent(http_stream_, SE_CLOSE, HE_DISCONNECTED);
    return;
  }

  mode_ = HM_SEND;
  data_ = data;
  len_ = 0;
  ignore_data_ = false;

  if (data_->body())
    SubscribeToBody();

  len_ = data_->formatLeader(buffer_, sizeof(buffer_));
  if (len_ + 2 <= sizeof(buffer_)) {
    memcpy(buffer_ + len_, "\r\n", 2);
    len_ += 2;
  }

  header_ = data_->begin();
  if (header_ == data_->end()) {
    // Only the blank line that ends the header block.
    queue_headers();
  }

  flush_data();
}

void HttpBase::recv(HttpMessage* data) {
  RTC_DCHECK(data != nullptr);
  if (mode_ != HM_NONE)
    return;
  if (!isConnected()) {
    OnHttpStreamEvent(http_stream_, SE_CLOSE, HE_DISCONNECTED);
    return;
  }

  mode_ = HM_RECV;
  data_ = data;
  // The buffer is kept: bytes that arrived behind an informational (1xx)
  // response in the same read are the start of the next message.
  ignore_data_ = false;

  reset();
  read_and_process_data();
}

void HttpBase::abort(HttpErrorCode err) {
  if (mode_ != HM_NONE) {
    if (http_stream_ != nullptr)
      http_stream_->Close();
    do_complete(err);
  }
}

bool HttpBase::DoReceiveLoop(HttpErrorCode* error) {
  RTC_DCHECK(mode_ == HM_RECV);

  // Bounded, so that one busy connection cannot starve the thread; the next
  // readable event resumes.
  const size_t kMaxReadCount = 20;
  size_t loop_count = 0;
  bool process_requires_more_data = false;
  do {
    if (len_ < sizeof(buffer_)) {
      size_t read = 0;
      int read_error = 0;
      const StreamResult read_result = http_stream_->Read(
          buffer_ + len_, sizeof(buffer_) - len_, &read, &read_error);
      switch (read_result) {
        case SR_SUCCESS:
          RTC_DCHECK(len_ + read <= sizeof(buffer_));
          len_ += read;
          bytes_received_ += read;
          break;
        case SR_BLOCK:
          if (process_requires_more_data)
            return false;
          break;
        case SR_EOS:
          *error = HandleStreamClose(0);
          return true;
        case SR_ERROR:
        default:
          *error = HandleStreamClose(read_error);
          return true;
      }
    } else if (process_requires_more_data) {
      // A full buffer without a complete line.
      *error = HE_OVERFLOW;
      return true;
    }

    size_t processed = 0;
    const ParseResult process_result =
        ProcessBuffer(buffer_, len_, &processed, error);
    RTC_DCHECK(processed <= len_);
    len_ -= processed;
    memmove(buffer_, buffer_ + processed, len_);
    switch (process_result) {
      case PR_CONTINUE:
        process_requires_more_data = true;
        break;
      case PR_BLOCK:
        return false;
      case PR_COMPLETE:
        return true;
    }
  } while (++loop_count <= kMaxReadCount);

  LOG_F(LS_WARNING) << "danger of starvation";
  return false;
}

void HttpBase::read_and_process_data() {
  HttpErrorCode error = HE_NONE;
  if (DoReceiveLoop(&error))
    complete(error);
}

void HttpBase::flush_data() {
  RTC_DCHECK(mode_ == HM_SEND);

  // Set while nothing more can be buffered before a network write.
  bool send_required = (len_ >= sizeof(buffer_));

  while (true) {
    if (!send_required && header_ != data_->end())
      send_required = queue_headers();

    if (!send_required && data_->body()) {
      if (len_ >= sizeof(buffer_)) {
        send_required = true;
      } else {
        size_t read = 0;
        int error = 0;
        const StreamResult result = data_->body()->Read(
            buffer_ + len_, sizeof(buffer_) - len_, &read, &error);
        if (result == SR_SUCCESS) {
          RTC_DCHECK(len_ + read <= sizeof(buffer_));
          len_ += read;
        } else if (result == SR_BLOCK) {
          send_required = true;
        } else if (result == SR_EOS) {
          if (len_ == 0) {
            do_complete();
            return;
          }
          send_required = true;
        } else {
          LOG_F(LS_ERROR) << "Read error: " << error;
          do_complete(HE_STREAM);
          return;
        }
      }
    }

    if (len_ == 0) {
      // Without a body everything is sent; with one, its next SE_READ
      // resumes.
      if (!data_->body())
        do_complete();
      return;
    }

    size_t written = 0;
    int error = 0;
    const StreamResult result =
        http_stream_->Write(buffer_, len_, &written, &error);
    if (result == SR_SUCCESS) {
      RTC_DCHECK(written <= len_);
      bytes_sent_ += written;
      len_ -= written;
      memmove(buffer_, buffer_ + written, len_);
      send_required = false;
    } else if (result == SR_BLOCK) {
      // Wait for SE_WRITE once nothing more can be buffered; a body-less
      // message whose headers are all queued has nothing more.
      if (send_required || (header_ == data_->end() && !data_->body()))
        return;
    } else {
      LOG_F(LS_ERROR) << "error";
      OnHttpStreamEvent(http_stream_, SE_CLOSE, error);
      return;
    }
  }
}

bool HttpBase::queue_headers() {
  RTC_DCHECK(mode_ == HM_SEND);
  while (header_ != data_->end()) {
    const std::string& name = header_->first;
    const std::string& value = header_->second;
    const size_t line_len = name.size() + 2 + value.size() + 2;
    if (len_ + line_len < sizeof(buffer_) - 3) {
      char* p = buffer_ + len_;
      memcpy(p, name.data(), name.size());
      p += name.size();
      memcpy(p, ": ", 2);
      p += 2;
      memcpy(p, value.data(), value.size());
      p += value.size();
      memcpy(p, "\r\n", 2);
      len_ += line_len;
    } else if (len_ == 0) {
      LOG(LS_WARNING) << "discarding header that is too long: " << name;
    } else {
      return true;
    }
    ++header_;
  }
  // The blank line: the room kept above guarantees it fits.
  memcpy(buffer_ + len_, "\r\n", 2);
  len_ += 2;
  return false;
}

void HttpBase::do_complete(HttpErrorCode err) {
  RTC_DCHECK(mode_ != HM_NONE);
  const HttpBaseMode mode = mode_;
  mode_ = HM_NONE;
  if (data_)
    UnsubscribeFromBody();
  data_ = nullptr;
  if (notify_)
    notify_->onHttpComplete(mode, err);
}

void HttpBase::OnHttpStreamEvent(StreamInterface* stream,
                                 int events,
                                 int error) {
  RTC_DCHECK(stream == http_stream_);
  if ((events & SE_OPEN) && mode_ == HM_CONNECT) {
    connect_time_ = Time();
    do_complete();
    return;
  }
  if ((events & SE_WRITE) && mode_ == HM_SEND) {
    send_time_ = Time();
    flush_data();
    return;
  }
  if ((events & SE_READ) && mode_ == HM_RECV) {
    recv_time_ = Time();
    read_and_process_data();
    return;
  }
  if ((events & SE_CLOSE) == 0)
    return;

  // Attached while the close of the stream's previous connection is still
  // being delivered (a retry reconnects from inside that close): the signal
  // hands the same close to slots connected during its emission, and it
  // must not end the new connection, which is still opening.
  if (mode_ == HM_CONNECT && http_stream_->GetState() == SS_OPENING)
    return;

  const HttpErrorCode http_error = HandleStreamClose(error);
  if (mode_ == HM_RECV) {
    complete(http_error);
  } else if (mode_ != HM_NONE) {
    do_complete(http_error);
  } else if (notify_) {
    notify_->onHttpStreamClosed(http_error);
  }
}

void HttpBase::OnDocumentEvent(StreamInterface* /*stream*/,
                               int events,
                               int error) {
  if ((events & SE_WRITE) && mode_ == HM_RECV) {
    read_and_process_data();
    return;
  }
  if ((events & SE_READ) && mode_ == HM_SEND) {
    flush_data();
    return;
  }
  if ((events & SE_CLOSE) && mode_ != HM_NONE) {
    LOG_F(LS_ERROR) << "Read error: " << error;
    do_complete(HE_STREAM);
    return;
  }
}

HttpErrorCode HttpBase::HandleStreamClose(int error) {
  if (http_stream_ != nullptr)
    http_stream_->Close();
  if (error == 0) {
    // A body without a length ends with the connection.
    if (mode_ == HM_RECV && state_ == ST_DATA &&
        data_size_ == kHttpUnknownSize) {
      return HE_NONE;
    }
    return HE_DISCONNECTED;
  }
  if (error == kWsaEAccess)
    return HE_AUTH;
  if (error == kSecECertExpired)
    return HE_CERTIFICATE_EXPIRED;
  LOG_F(LS_ERROR) << "(" << error << ")";
  return (mode_ == HM_CONNECT) ? HE_CONNECT_FAILED : HE_SOCKET_ERROR;
}

ParseResult HttpBase::ProcessStartLine(const char* line,
                                       size_t len,
                                       HttpErrorCode* error) {
  *error = data_->parseLeader(line, len);
  return (*error == HE_NONE) ? PR_CONTINUE : PR_COMPLETE;
}

ParseResult HttpBase::ProcessHeaderLine(const char* name,
                                        size_t nlen,
                                        const char* value,
                                        size_t vlen,
                                        HttpErrorCode* error) {
  data_->addHeader(std::string(name, nlen), std::string(value, vlen), true);
  *error = HE_NONE;
  return PR_CONTINUE;
}

ParseResult HttpBase::ProcessHeadersEnd(bool chunked,
                                        uint32_t* data_size,
                                        HttpErrorCode* error) {
  *error =
      notify_ ? notify_->onHttpHeadersReceived(chunked, data_size) : HE_NONE;
  if (*error != HE_NONE)
    return PR_COMPLETE;
  if (chunked && *data_size == 0) {
    // The observer says there is no body (a HEAD response, 204, 304): do not
    // wait for chunks that will never come.
    chunked_ = false;
    state_ = ST_DATA;
  }
  if (data_->body())
    SubscribeToBody();
  return PR_CONTINUE;
}

ParseResult HttpBase::ProcessData(const char* data,
                                  size_t len,
                                  size_t* read,
                                  HttpErrorCode* error) {
  if (ignore_data_ || !data_->body()) {
    *read = len;
    return PR_CONTINUE;
  }
  int write_error = 0;
  switch (data_->body()->Write(data, len, read, &write_error)) {
    case SR_SUCCESS:
      return PR_CONTINUE;
    case SR_BLOCK:
      // The body stream's SE_WRITE resumes.
      return PR_BLOCK;
    case SR_EOS:
      LOG_F(LS_ERROR) << "Unexpected EOS";
      *error = HE_STREAM;
      return PR_COMPLETE;
    case SR_ERROR:
    default:
      LOG_F(LS_ERROR) << "Write error: " << write_error;
      *error = HE_STREAM;
      return PR_COMPLETE;
  }
}

void HttpBase::OnComplete(HttpErrorCode err) {
  LOG_F(LS_VERBOSE) << "error: " << err;
  do_complete(err);
}

void HttpBase::SubscribeToBody() {
  StreamInterface* body = data_->body();
  // Never twice: every event would then be handled twice.
  body->SignalEvent.disconnect(this);
  body->SignalEvent.connect(this, &HttpBase::OnDocumentEvent);
}

void HttpBase::UnsubscribeFromBody() {
  // The body in place now: one deleted meanwhile has dropped its connection
  // to us with its signal.
  if (data_->body())
    data_->body()->SignalEvent.disconnect(this);
}

}  // namespace rtc

#include "webrtc/base/stream.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "webrtc/base/checks.h"
#include "webrtc/base/thread.h"

namespace rtc {

namespace {

// Positions and sizes cross the interface as 32-bit counts; a value that
// does not fit is reported as unknown rather than cut.
bool FitsPosition(int64_t value) {
  return value >= 0 && value <= static_cast<int64_t>(UINT32_MAX);
}

const size_t kAlignment = 16;

char* AlignedStart(char* allocation) {
  uintptr_t p = reinterpret_cast<uintptr_t>(allocation);
  return reinterpret_cast<char*>((p + kAlignment - 1) & ~(kAlignment - 1));
}

// The largest memory stream: its data length must stay a 32-bit size.
const size_t kMaxMemoryStreamSize = UINT32_MAX;

}  // namespace

// StreamInterface

StreamInterface::StreamInterface() {}

StreamInterface::~StreamInterface() {}

void StreamInterface::OnMessage(Message* msg) {
  if (msg->message_id != MSG_POST_EVENT)
    return;
  StreamEventData* pe = static_cast<StreamEventData*>(msg->pdata);
  msg->pdata = nullptr;
  SignalEvent(this, pe->events, pe->error);
  delete pe;
}

const void* StreamInterface::GetReadData(size_t* /*data_len*/) {
  return nullptr;
}

void* StreamInterface::GetWriteBuffer(size_t* /*buf_len*/) {
  return nullptr;
}

bool StreamInterface::SetPosition(uint32_t /*position*/) {
  return false;
}

bool StreamInterface::GetPosition(uint32_t* /*position*/) const {
  return false;
}

bool StreamInterface::GetSize(uint32_t* /*size*/) const {
  return false;
}

bool StreamInterface::GetAvailable(uint32_t* /*size*/) const {
  return false;
}

bool StreamInterface::GetWriteRemaining(uint32_t* /*size*/) const {
  return false;
}

bool StreamInterface::Flush() {
  return false;
}

bool StreamInterface::ReserveSize(uint32_t /*size*/) {
  return true;
}

void StreamInterface::PostEvent(Thread* thread, int events, int error) {
  RTC_DCHECK(thread != nullptr);
  thread->Post(this, MSG_POST_EVENT, new StreamEventData(events, error));
}

void StreamInterface::PostEvent(int events, int error) {
  PostEvent(Thread::Current(), events, error);
}

StreamResult StreamInterface::WriteAll(const void* data,
                                       size_t data_len,
                                       size_t* written,
                                       int* error) {
  StreamResult result = SR_SUCCESS;
  size_t total_written = 0, current_written;
  while (total_written < data_len) {
    result = Write(static_cast<const char*>(data) + total_written,
                   data_len - total_written, &current_written, error);
    if (result != SR_SUCCESS)
      break;
    total_written += current_written;
  }
  if (written)
    *written = total_written;
  return result;
}

StreamResult StreamInterface::ReadAll(void* buffer,
                                      size_t buffer_len,
                                      size_t* read,
                                      int* error) {
  StreamResult result = SR_SUCCESS;
  size_t total_read = 0, current_read;
  while (total_read < buffer_len) {
    result = Read(static_cast<char*>(buffer) + total_read,
                  buffer_len - total_read, &current_read, error);
    if (result != SR_SUCCESS)
      break;
    total_read += current_read;
  }
  if (read)
    *read = total_read;
  return result;
}

StreamResult StreamInterface::ReadLine(std::string* line) {
  line->clear();
  StreamResult result = SR_SUCCESS;
  while (true) {
    char ch;
    result = Read(&ch, sizeof(ch), nullptr, nullptr);
    if (result != SR_SUCCESS)
      break;
    if (ch == '\n')
      break;
    line->push_back(ch);
  }
  // The last line of the data needs no line end; a line cut by a block or
  // an error is not whole, and the caller must hear so (it keeps the part).
  if (result == SR_EOS && !line->empty())
    result = SR_SUCCESS;
  return result;
}

// StreamAdapterInterface

StreamAdapterInterface::StreamAdapterInterface(StreamInterface* stream,
                                               bool owned)
    : stream_(stream), owned_(owned) {
  if (stream_)
    stream_->SignalEvent.connect(this, &StreamAdapterInterface::OnEvent);
}

StreamAdapterInterface::~StreamAdapterInterface() {
  if (owned_)
    delete stream_;
}

StreamState StreamAdapterInterface::GetState() const {
  return stream_->GetState();
}

StreamResult StreamAdapterInterface::Read(void* buffer,
                                          size_t buffer_len,
                                          size_t* read,
                                          int* error) {
  return stream_->Read(buffer, buffer_len, read, error);
}

StreamResult StreamAdapterInterface::Write(const void* data,
                                           size_t data_len,
                                           size_t* written,
                                           int* error) {
  return stream_->Write(data, data_len, written, error);
}

void StreamAdapterInterface::Close() {
  stream_->Close();
}

bool StreamAdapterInterface::SetPosition(uint32_t position) {
  return stream_->SetPosition(position);
}

bool StreamAdapterInterface::GetPosition(uint32_t* position) const {
  return stream_->GetPosition(position);
}

bool StreamAdapterInterface::GetSize(uint32_t* size) const {
  return stream_->GetSize(size);
}

bool StreamAdapterInterface::GetAvailable(uint32_t* size) const {
  return stream_->GetAvailable(size);
}

bool StreamAdapterInterface::GetWriteRemaining(uint32_t* size) const {
  return stream_->GetWriteRemaining(size);
}

bool StreamAdapterInterface::Flush() {
  return stream_->Flush();
}

bool StreamAdapterInterface::ReserveSize(uint32_t size) {
  return stream_->ReserveSize(size);
}

StreamInterface* StreamAdapterInterface::Detach() {
  if (stream_)
    stream_->SignalEvent.disconnect(this);
  StreamInterface* stream = stream_;
  stream_ = nullptr;
  return stream;
}

void StreamAdapterInterface::OnEvent(StreamInterface* /*stream*/,
                                     int events,
                                     int error) {
  SignalEvent(this, events, error);
}

// StreamTap

StreamTap::StreamTap(StreamInterface* stream, StreamInterface* tap)
    : StreamAdapterInterface(stream, true),
      tap_(tap),
      tap_result_(SR_SUCCESS),
      tap_error_(0) {}

StreamTap::~StreamTap() {
  delete tap_;
}

StreamResult StreamTap::GetTapResult(int* error) {
  if (error)
    *error = tap_error_;
  return tap_result_;
}

StreamResult StreamTap::Read(void* buffer,
                             size_t buffer_len,
                             size_t* read,
                             int* error) {
  size_t backup_read;
  if (!read)
    read = &backup_read;
  StreamResult res =
      StreamAdapterInterface::Read(buffer, buffer_len, read, error);
  if (res == SR_SUCCESS)
    CopyToTap(buffer, *read);
  return res;
}

StreamResult StreamTap::Write(const void* data,
                              size_t data_len,
                              size_t* written,
                              int* error) {
  size_t backup_written;
  if (!written)
    written = &backup_written;
  StreamResult res =
      StreamAdapterInterface::Write(data, data_len, written, error);
  if (res == SR_SUCCESS)
    CopyToTap(data, *written);
  return res;
}

void StreamTap::CopyToTap(const void* data, size_t len) {
  if (tap_result_ == SR_SUCCESS)
    tap_result_ = tap_->WriteAll(data, len, nullptr, &tap_error_);
}

// NullStream

NullStream::NullStream() {}

NullStream::~NullStream() {}

StreamState NullStream::GetState() const {
  return SS_OPEN;
}

StreamResult NullStream::Read(void* /*buffer*/,
                              size_t /*buffer_len*/,
                              size_t* /*read*/,
                              int* error) {
  if (error)
    *error = -1;
  return SR_ERROR;
}

StreamResult NullStream::Write(const void* /*data*/,
                               size_t data_len,
                               size_t* written,
                               int* /*error*/) {
  if (written)
    *written = data_len;
  return SR_SUCCESS;
}

void NullStream::Close() {}

// FileStream

FileStream::FileStream() : file_(nullptr) {}

FileStream::~FileStream() {
  FileStream::Close();
}

bool FileStream::Open(const std::string& filename,
                      const char* mode,
                      int* error) {
  return OpenFile(filename, mode, error);
}

bool FileStream::OpenShare(const std::string& filename,
                           const char* mode,
                           int /*shflag*/,
                           int* error) {
  return OpenFile(filename, mode, error);
}

bool FileStream::OpenFile(const std::string& filename,
                          const char* mode,
                          int* error) {
  Close();
  // Names reach the system as UTF-8 bytes; only a name with a zero byte
  // inside (which the system would cut short) or no mode cannot be passed on.
  if (mode == nullptr || filename.find('\0') != std::string::npos) {
    if (error)
      *error = -1;
    return false;
  }
  file_ = fopen(filename.c_str(), mode);
  if (!file_ && error)
    *error = errno;
  return file_ != nullptr;
}

bool FileStream::DisableBuffering() {
  if (!file_)
    return false;
  return setvbuf(file_, nullptr, _IONBF, 0) == 0;
}

StreamState FileStream::GetState() const {
  return file_ ? SS_OPEN : SS_CLOSED;
}

StreamResult FileStream::Read(void* buffer,
                              size_t buffer_len,
                              size_t* read,
                              int* error) {
  if (!file_)
    return SR_EOS;
  size_t result = fread(buffer, 1, buffer_len, file_);
  if (result == 0 && buffer_len > 0) {
    if (feof(file_))
      return SR_EOS;
    if (error)
      *error = errno;
    return SR_ERROR;
  }
  if (read)
    *read = result;
  return SR_SUCCESS;
}

StreamResult FileStream::Write(const void* data,
                               size_t data_len,
                               size_t* written,
                               int* error) {
  if (!file_)
    return SR_EOS;
  size_t result = fwrite(data, 1, data_len, file_);
  if (result == 0 && data_len > 0) {
    if (error)
      *error = errno;
    return SR_ERROR;
  }
  if (written)
    *written = result;
  return SR_SUCCESS;
}

void FileStream::Close() {
  if (file_) {
    DoClose();
    file_ = nullptr;
  }
}

bool FileStream::SetPosition(uint32_t position) {
  if (!file_)
    return false;
  return fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool FileStream::GetPosition(uint32_t* position) const {
  RTC_DCHECK(position != nullptr);
  if (!file_)
    return false;
  off_t result = ftello(file_);
  if (!FitsPosition(result))
    return false;
  if (position)
    *position = static_cast<uint32_t>(result);
  return true;
}

bool FileStream::GetSize(uint32_t* size) const {
  RTC_DCHECK(size != nullptr);
  if (!file_)
    return false;
  struct stat file_stats;
  if (fstat(fileno(file_), &file_stats) != 0)
    return false;
  if (!FitsPosition(file_stats.st_size))
    return false;
  if (size)
    *size = static_cast<uint32_t>(file_stats.st_size);
  return true;
}

bool FileStream::GetAvailable(uint32_t* size) const {
  RTC_DCHECK(size != nullptr);
  uint32_t file_size, position;
  if (!GetSize(&file_size) || !GetPosition(&position))
    return false;
  // A position set past the end has nothing to read, not a huge count.
  if (size)
    *size = position < file_size ? file_size - position : 0;
  return true;
}

bool FileStream::Flush() {
  if (!file_)
    return false;
  return fflush(file_) == 0;
}

bool FileStream::GetSize(const std::string& filename, uint32_t* size) {
  struct stat file_stats;
  if (stat(filename.c_str(), &file_stats) != 0)
    return false;
  if (!FitsPosition(file_stats.st_size))
    return false;
  *size = static_cast<uint32_t>(file_stats.st_size);
  return true;
}

void FileStream::DoClose() {
  fclose(file_);
}

// MemoryStream

MemoryStream::MemoryStream()
    : buffer_(nullptr),
      buffer_length_(0),
      data_length_(0),
      seek_position_(0),
      allocation_(nullptr) {}

MemoryStream::MemoryStream(const char* data) : MemoryStream() {
  if (data)
    SetData(data, strlen(data));
}

MemoryStream::MemoryStream(const void* data, size_t length) : MemoryStream() {
  if (data)
    SetData(data, length);
}

MemoryStream::~MemoryStream() {
  free(allocation_);
}

void MemoryStream::SetData(const void* data, size_t length) {
  if (length == 0)
    return;
  int error;
  if (DoReserve(length, &error) != SR_SUCCESS)
    return;
  memcpy(buffer_, data, length);
  data_length_ = length;
  seek_position_ = 0;
}

StreamState MemoryStream::GetState() const {
  return SS_OPEN;
}

StreamResult MemoryStream::Read(void* buffer,
                                size_t buffer_len,
                                size_t* read,
                                int* /*error*/) {
  if (seek_position_ >= data_length_)
    return SR_EOS;
  size_t available = data_length_ - seek_position_;
  if (buffer_len > available)
    buffer_len = available;
  memcpy(buffer, buffer_ + seek_position_, buffer_len);
  seek_position_ += buffer_len;
  if (read)
    *read = buffer_len;
  return SR_SUCCESS;
}

StreamResult MemoryStream::Write(const void* data,
                                 size_t data_len,
                                 size_t* written,
                                 int* error) {
  size_t available = buffer_length_ - seek_position_;
  if (available == 0) {
    // Grow to the next multiple of 256 past what is needed, and at least
    // double, so that a stream written piece by piece reallocates rarely.
    if (data_len > kMaxMemoryStreamSize - seek_position_) {
      if (error)
        *error = ENOMEM;
      return SR_ERROR;
    }
    size_t new_buffer_length =
        std::max(((seek_position_ + data_len) | 0xFF) + 1, buffer_length_ * 2);
    StreamResult result = DoReserve(new_buffer_length, error);
    if (result != SR_SUCCESS)
      return result;
    RTC_DCHECK(buffer_length_ >= new_buffer_length);
    available = buffer_length_ - seek_position_;
  }

  if (data_len > available)
    data_len = available;
  memcpy(buffer_ + seek_position_, data, data_len);
  seek_position_ += data_len;
  if (seek_position_ > data_length_)
    data_length_ = seek_position_;
  if (written)
    *written = data_len;
  return SR_SUCCESS;
}

void MemoryStream::Close() {
  // Nothing to close: the data stays readable.
}

bool MemoryStream::SetPosition(uint32_t position) {
  if (position > data_length_)
    return false;
  seek_position_ = position;
  return true;
}

bool MemoryStream::GetPosition(uint32_t* position) const {
  if (position)
    *position = static_cast<uint32_t>(seek_position_);
  return true;
}

bool MemoryStream::GetSize(uint32_t* size) const {
  if (size)
    *size = static_cast<uint32_t>(data_length_);
  return true;
}

bool MemoryStream::GetAvailable(uint32_t* size) const {
  if (size)
    *size = static_cast<uint32_t>(data_length_ - seek_position_);
  return true;
}

bool MemoryStream::ReserveSize(uint32_t size) {
  return DoReserve(size, nullptr) == SR_SUCCESS;
}

StreamResult MemoryStream::DoReserve(size_t size, int* error) {
  if (buffer_length_ >= size)
    return SR_SUCCESS;
  char* new_allocation = nullptr;
  // Sizes beyond 32 bits could not be reported back through GetSize.
  if (size <= kMaxMemoryStreamSize)
    new_allocation = static_cast<char*>(malloc(size + kAlignment));
  if (!new_allocation) {
    if (error)
      *error = ENOMEM;
    return SR_ERROR;
  }
  char* new_buffer = AlignedStart(new_allocation);
  if (data_length_ > 0)
    memcpy(new_buffer, buffer_, data_length_);
  free(allocation_);
  allocation_ = new_allocation;
  buffer_ = new_buffer;
  buffer_length_ = size;
  return SR_SUCCESS;
}

// Flow

StreamResult Flow(StreamInterface* source,
                  char* buffer,
                  size_t buffer_len,
                  StreamInterface* sink,
                  size_t* data_len) {
  RTC_DCHECK(buffer_len > 0);
  RTC_DCHECK(!data_len || *data_len <= buffer_len);

  StreamResult result;
  size_t count, read_pos, write_pos;
  read_pos = data_len ? *data_len : 0;

  bool end_of_stream = false;
  do {
    // Fill the buffer.
    while (!end_of_stream && read_pos < buffer_len) {
      result = source->Read(buffer + read_pos, buffer_len - read_pos, &count,
                            nullptr);
      if (result == SR_EOS) {
        end_of_stream = true;
      } else if (result != SR_SUCCESS) {
        if (data_len)
          *data_len = read_pos;
        return result;
      } else {
        read_pos += count;
      }
    }

    // Empty it into the sink.
    write_pos = 0;
    while (write_pos < read_pos) {
      result = sink->Write(buffer + write_pos, read_pos - write_pos, &count,
                           nullptr);
      if (result != SR_SUCCESS) {
        if (data_len) {
          *data_len = read_pos - write_pos;
          if (write_pos > 0)
            memmove(buffer, buffer + write_pos, *data_len);
        }
        return result;
      }
      write_pos += count;
    }

    read_pos = 0;
  } while (!end_of_stream);

  if (data_len)
    *data_len = 0;
  return SR_SUCCESS;
}

}  // namespace rtc

/*
 * Wraps a stdio stream with a lock, a size limit for writes and a record of who owns the stream.
 * The public methods take the lock and leave shared work to CloseFileImpl and FlushImpl, which
 * expect it to be held. Whether the stream is managed decides if it is closed here or merely let
 * go. Running out of data without looping, or a failed write, closes the file, after which reads
 * and writes fail until another open.
 */
#include "webrtc/system_wrappers/source/file_impl.h"

#include <stdarg.h>
#include <string.h>

namespace webrtc {

FileWrapper* FileWrapper::Create() {
  return new FileWrapperImpl();
}

FileWrapperImpl::FileWrapperImpl()
    : rw_lock_(RWLockWrapper::CreateRWLock()),
      id_(nullptr),
      managed_file_handle_(true),
      open_(false),
      looping_(false),
      read_only_(false),
      max_size_in_bytes_(0),
      size_in_bytes_(0) {
  memset(file_name_utf8_, 0, kMaxFileNameSize);
}

FileWrapperImpl::~FileWrapperImpl() {
  if (id_ && managed_file_handle_)
    fclose(id_);
}

int FileWrapperImpl::CloseFile() {
  WriteLockScoped write(*rw_lock_);
  return CloseFileImpl();
}

int FileWrapperImpl::Rewind() {
  WriteLockScoped write(*rw_lock_);
  // A file being read starts over only when it loops.
  if (id_ && (looping_ || !read_only_)) {
    // Writing starts over at the beginning, so the count held against the size limit does too.
    size_in_bytes_ = 0;
    return fseek(id_, 0, SEEK_SET);
  }
  return -1;
}

// A limit of 0 means none. Bytes already written are not checked here, only at the next Write.
int FileWrapperImpl::SetMaxFileSize(size_t bytes) {
  WriteLockScoped write(*rw_lock_);
  max_size_in_bytes_ = bytes;
  return 0;
}

int FileWrapperImpl::Flush() {
  WriteLockScoped write(*rw_lock_);
  return FlushImpl();
}

// A name that does not fit is cut and still counts as success: "clip.wav" with a size of 5 gives
// "clip". Without a stored name, as after OpenFromFileHandle or a close, the result is -1.
int FileWrapperImpl::FileName(char* file_name_utf8, size_t size) const {
  ReadLockScoped read(*rw_lock_);
  size_t length = strlen(file_name_utf8_);
  if (length == 0 || length > kMaxFileNameSize)
    return -1;
  // No room even for the terminating zero.
  if (!file_name_utf8 || size == 0)
    return -1;
  if (length >= size)
    length = size - 1;
  memcpy(file_name_utf8, file_name_utf8_, length);
  file_name_utf8[length] = '\0';
  return 0;
}

bool FileWrapperImpl::Open() const {
  ReadLockScoped read(*rw_lock_);
  return open_;
}

int FileWrapperImpl::OpenFile(const char* file_name_utf8,
                              bool read_only,
                              bool loop,
                              bool text) {
  WriteLockScoped write(*rw_lock_);
  // A stream of the caller's is never replaced behind its back.
  if (id_ && !managed_file_handle_)
    return -1;
  if (!file_name_utf8)
    return -1;
  size_t length = strlen(file_name_utf8);
  if (length > kMaxFileNameSize - 1)
    return -1;

  // Text and binary streams are the same here.
  (void)text;
  // The new file is opened before the old one is closed, so a failed open leaves the current file
  // and its name in use. Opening for writing empties an existing file.
  FILE* tmp_id = fopen(file_name_utf8, read_only ? "rb" : "wb");
  if (!tmp_id)
    return -1;

  memcpy(file_name_utf8_, file_name_utf8, length + 1);
  if (id_)
    fclose(id_);
  id_ = tmp_id;
  managed_file_handle_ = true;
  read_only_ = read_only;
  looping_ = loop;
  open_ = true;
  size_in_bytes_ = 0;
  return 0;
}

// With |manage_file| the stream is closed here later; otherwise the caller must close it. On
// failure the handle stays the caller's.
int FileWrapperImpl::OpenFromFileHandle(FILE* handle,
                                        bool manage_file,
                                        bool read_only,
                                        bool loop) {
  WriteLockScoped write(*rw_lock_);
  if (!handle)
    return -1;
  if (id_) {
    if (!managed_file_handle_)
      return -1;
    fclose(id_);
  }
  id_ = handle;
  // The name of a file opened before no longer applies.
  memset(file_name_utf8_, 0, kMaxFileNameSize);
  managed_file_handle_ = manage_file;
  read_only_ = read_only;
  looping_ = loop;
  open_ = true;
  size_in_bytes_ = 0;
  return 0;
}

// Takes the write lock because reading moves the stream position and may close the file. The short
// count is still returned when the data runs out; the next read then gives -1. A looping file
// stays open for Rewind.
int FileWrapperImpl::Read(void* buf, size_t length) {
  WriteLockScoped write(*rw_lock_);
  if (!id_)
    return -1;
  size_t bytes_read = fread(buf, 1, length, id_);
  // A file that does not loop is done once it runs out.
  if (bytes_read != length && !looping_)
    CloseFileImpl();
  return static_cast<int>(bytes_read);
}

int FileWrapperImpl::WriteText(const char* format, ...) {
  WriteLockScoped write(*rw_lock_);
  if (!format || read_only_ || !id_)
    return -1;
  va_list args;
  va_start(args, format);
  int num_chars = vfprintf(id_, format, args);
  va_end(args);
  if (num_chars < 0) {
    CloseFileImpl();
    return -1;
  }
  return num_chars;
}

// A block is refused whole if it would pass the limit: with a limit of 100 and 90 written, 20
// bytes are turned away but 10 still fit.
bool FileWrapperImpl::Write(const void* buf, size_t length) {
  WriteLockScoped write(*rw_lock_);
  if (!buf || read_only_ || !id_)
    return false;
  // A full file keeps what it has, flushed, and takes nothing more.
  if (max_size_in_bytes_ > 0 && size_in_bytes_ + length > max_size_in_bytes_) {
    FlushImpl();
    return false;
  }
  // Nothing to write is not a failure of the file.
  if (length == 0)
    return true;
  size_t num_bytes = fwrite(buf, 1, length, id_);
  if (num_bytes > 0) {
    size_in_bytes_ += num_bytes;
    return true;
  }
  CloseFileImpl();
  return false;
}

// The caller holds the write lock; Read, WriteText and Write come here rather than to CloseFile,
// which would take it a second time. Closing with nothing open also returns 0.
int FileWrapperImpl::CloseFileImpl() {
  if (id_) {
    if (managed_file_handle_)
      fclose(id_);
    id_ = nullptr;
  }
  memset(file_name_utf8_, 0, kMaxFileNameSize);
  open_ = false;
  size_in_bytes_ = 0;
  return 0;
}

int FileWrapperImpl::FlushImpl() {
  if (id_)
    return fflush(id_);
  return -1;
}

}  // namespace webrtc

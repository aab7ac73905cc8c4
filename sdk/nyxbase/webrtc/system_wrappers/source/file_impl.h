/*
 * Declares a FileWrapper kept on a stdio stream, either opened by name or adopted from the caller
 * as a FILE*. The calls share one stream and its state flags, so a reader/writer lock stands
 * beside them. The managed flag decides who closes the stream, and a byte count is held against an
 * optional limit.
 */
#pragma once

#include <stdio.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"
#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"

namespace webrtc {

class FileWrapperImpl : public FileWrapper {
 public:
  FileWrapperImpl();
  ~FileWrapperImpl() override;

  int FileName(char* file_name_utf8, size_t size) const override;
  bool Open() const override;
  int OpenFile(const char* file_name_utf8,
               bool read_only,
               bool loop = false,
               bool text = false) override;
  int OpenFromFileHandle(FILE* handle,
                         bool manage_file,
                         bool read_only,
                         bool loop = false) override;
  int CloseFile() override;
  int SetMaxFileSize(size_t bytes) override;
  int Flush() override;

  int Read(void* buf, size_t length) override;
  bool Write(const void* buf, size_t length) override;
  // The hidden this pointer is argument 1, so the format is argument 2 and its values start at 3.
  int WriteText(const char* format, ...) override
      __attribute__((format(printf, 2, 3)));
  int Rewind() override;

 private:
  // The caller holds |rw_lock_| exclusively.
  int CloseFileImpl();
  int FlushImpl();

  std::unique_ptr<RWLockWrapper> rw_lock_;

  FILE* id_;
  // This object closes |id_|.
  bool managed_file_handle_;
  bool open_;
  bool looping_;
  bool read_only_;
  // 0: no limit.
  size_t max_size_in_bytes_;
  // Bytes written since the file was opened or rewound.
  size_t size_in_bytes_;
  char file_name_utf8_[kMaxFileNameSize];

  RTC_DISALLOW_COPY_AND_ASSIGN(FileWrapperImpl);
};

}  // namespace webrtc

/*
 * Appends records to a dump file through stdio. The object made by create owns the open handle
 * until its destructor closes it, and both public write methods go through Write, differing only
 * in the kind byte they pass.
 */
#include "recbox/rtpfilewriter.h"

#include <stdio.h>

namespace {

class RtpFileWriterImp : public RtpFileWriter {
 public:
  explicit RtpFileWriterImp(FILE* file) : file_(file) {}
  ~RtpFileWriterImp() override { fclose(file_); }

  int32_t WritePacket(const uint8_t* data,
                      uint32_t length,
                      uint32_t stamp) override {
    return Write(0, data, length, stamp);
  }
  int32_t WriteAuxPacket(const uint8_t* data,
                         uint32_t length,
                         uint32_t stamp) override {
    return Write(1, data, length, stamp);
  }

 private:
  // Shifting fixes the big-endian order whatever the host's own: a length of 258 is stored as 0,
  // 0, 1, 2.
  static void Put32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
  }
  int32_t Write(uint8_t kind,
                const uint8_t* data,
                uint32_t length,
                uint32_t stamp) {
    if (!data || length == 0)
      return 0;
    Put32(length_, length);
    kind_[0] = kind;
    Put32(stamp_, stamp);
    // The header goes out field by field and ahead of the payload, because a reader needs the
    // length first to know how many bytes to take.
    if (fwrite(length_, 1, 4, file_) != 4 || fwrite(kind_, 1, 1, file_) != 1 ||
        fwrite(stamp_, 1, 4, file_) != 4)
      return 0;
    return fwrite(data, 1, length, file_) == length ? 1 : 0;
  }

  uint8_t length_[4];
  uint8_t kind_[1];
  uint8_t stamp_[4];
  FILE* file_;
};

}  // namespace

RtpFileWriter* RtpFileWriter::create(const char* fileName) {
  if (!fileName)
    return nullptr;
  FILE* file = fopen(fileName, "wb+");
  if (!file)
    return nullptr;
  return new RtpFileWriterImp(file);
}

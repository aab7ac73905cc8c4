#pragma once

// An encoded-image sink for tests that hand a codec's output to outside
// programs: H.264 and H.265 images are appended as they are (Annex-B, the
// encoders write start codes), VP8 and VP9 images as IVF frames. Keeps
// every image's type, so that key-frame positions can be compared, and
// optionally the images themselves for feeding a decoder.

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace webrtc {
namespace testing {

class EncodedFileWriter : public EncodedImageCallback {
 public:
  struct Image {
    std::vector<uint8_t> data;
    EncodedFrameType type;
    uint32_t timestamp;
    CodecFrameInfo info;
    std::vector<size_t> fragment_offsets;
    std::vector<size_t> fragment_lengths;
  };

  // |fourcc| "VP80" or "VP90" writes IVF; empty writes the bytes as they
  // come. An empty |path| writes no file.
  EncodedFileWriter(const std::string& path,
                    const std::string& fourcc,
                    int width,
                    int height)
      : file_(path.empty() ? nullptr : fopen(path.c_str(), "wb")),
        ivf_(!fourcc.empty()),
        frames_(0) {
    if (file_ && ivf_) {
      uint8_t header[32] = {'D', 'K', 'I', 'F', 0, 0, 32, 0};
      memcpy(header + 8, fourcc.data(), 4);
      Put16(header + 12, width);
      Put16(header + 14, height);
      Put32(header + 16, 90000);  // time base 1/90000: RTP time stamps
      Put32(header + 20, 1);
      fwrite(header, 1, sizeof header, file_);
    }
  }
  ~EncodedFileWriter() override { Close(); }

  // Writes the IVF frame count and closes the file.
  void Close() {
    if (!file_)
      return;
    if (ivf_) {
      uint8_t count[4];
      Put32(count, frames_);
      fseek(file_, 24, SEEK_SET);
      fwrite(count, 1, 4, file_);
    }
    fclose(file_);
    file_ = nullptr;
  }

  int32_t OnEncodedImage(const EncodedImage& image,
                         const CodecFrameInfo* info,
                         const RTPFragmentationHeader* fragmentation) override {
    Image kept;
    kept.data.assign(image._buffer, image._buffer + image._length);
    kept.type = image._frameType;
    kept.timestamp = image._timeStamp;
    memset(&kept.info, 0, sizeof kept.info);
    if (info)
      kept.info = *info;
    if (fragmentation) {
      for (size_t i = 0; i < fragmentation->fragmentationVectorSize; ++i) {
        kept.fragment_offsets.push_back(fragmentation->fragmentationOffset[i]);
        kept.fragment_lengths.push_back(fragmentation->fragmentationLength[i]);
      }
    }
    images_.push_back(kept);
    if (file_) {
      if (ivf_) {
        uint8_t header[12];
        Put32(header, static_cast<uint32_t>(image._length));
        Put32(header + 4, image._timeStamp);
        Put32(header + 8, 0);
        fwrite(header, 1, sizeof header, file_);
      }
      fwrite(image._buffer, 1, image._length, file_);
      ++frames_;
    }
    return 0;
  }

  const std::vector<Image>& images() const { return images_; }

 private:
  static void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
  static void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
  }

  FILE* file_;
  const bool ivf_;
  uint32_t frames_;
  std::vector<Image> images_;
};

}  // namespace testing
}  // namespace webrtc

#include "src/nyxbase/videorender/snapshot.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

// libjpeg's header expects FILE and size_t to be declared before it.
#include <jpeglib.h>

#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/logging.h"

namespace rtcimp {
namespace {

// libjpeg's own error exit ends the process; ours jumps back into the
// writer, which then fails the snapshot.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo) {
  JpegError* error = reinterpret_cast<JpegError*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  LOG(LS_ERROR) << "rtcimp::write_JPEG_file: " << text;
  longjmp(error->jump, 1);
}

// One band of 16 luma and 8 chroma rows, each row widened to whole 8-pixel
// blocks. libjpeg reads whole blocks, past the right edge of a plane and
// below its last row, so every row is copied here and padded by repeating
// its last pixel, and rows below the picture repeat its last row.
class JpegBand {
 public:
  JpegBand(int width, int height)
      : y_width_(width),
        c_width_((width + 1) / 2),
        y_rows_(height),
        c_rows_((height + 1) / 2),
        y_stride_(RoundUp(y_width_, 16)),
        c_stride_(RoundUp(c_width_, 8)),
        pixels_(static_cast<size_t>(y_stride_) * 16 +
                static_cast<size_t>(c_stride_) * 8 * 2) {
    for (int i = 0; i < 16; ++i)
      y_[i] = &pixels_[static_cast<size_t>(i) * y_stride_];
    uint8_t* chroma = &pixels_[static_cast<size_t>(y_stride_) * 16];
    for (int i = 0; i < 8; ++i) {
      u_[i] = chroma + static_cast<size_t>(i) * c_stride_;
      v_[i] = chroma + static_cast<size_t>(8 + i) * c_stride_;
    }
    planes_[0] = y_;
    planes_[1] = u_;
    planes_[2] = v_;
  }

  // Fills the band that starts at luma row |first|.
  void Fill(int first,
            const uint8_t* y,
            const uint8_t* u,
            const uint8_t* v,
            int pitch_y,
            int pitch_u,
            int pitch_v) {
    for (int i = 0; i < 16; ++i) {
      const int row = std::min(first + i, y_rows_ - 1);
      CopyRow(y_[i], y + static_cast<ptrdiff_t>(row) * pitch_y, y_width_,
              y_stride_);
    }
    for (int i = 0; i < 8; ++i) {
      const int row = std::min(first / 2 + i, c_rows_ - 1);
      CopyRow(u_[i], u + static_cast<ptrdiff_t>(row) * pitch_u, c_width_,
              c_stride_);
      CopyRow(v_[i], v + static_cast<ptrdiff_t>(row) * pitch_v, c_width_,
              c_stride_);
    }
  }

  JSAMPIMAGE planes() { return planes_; }

 private:
  static int RoundUp(int n, int to) { return (n + to - 1) / to * to; }
  static void CopyRow(uint8_t* to, const uint8_t* from, int width, int stride) {
    memcpy(to, from, static_cast<size_t>(width));
    memset(to + width, from[width - 1], static_cast<size_t>(stride - width));
  }

  const int y_width_;
  const int c_width_;
  const int y_rows_;
  const int c_rows_;
  const int y_stride_;
  const int c_stride_;
  std::vector<uint8_t> pixels_;
  JSAMPROW y_[16];
  JSAMPROW u_[8];
  JSAMPROW v_[8];
  JSAMPARRAY planes_[3];
};

// Everything the JPEG writer uses and must undo when libjpeg jumps out of
// it. Kept outside the encoding function's frame, so that nothing setjmp
// cannot restore is read after the jump.
struct JpegJob {
  const char* path;
  const uint8_t* planes[3];
  int pitches[3];
  int quality;
  int width;
  int height;
  jpeg_compress_struct cinfo;
  JpegError error;
  FILE* file = nullptr;
  std::unique_ptr<JpegBand> band;
};

int EncodeJpeg(JpegJob* job) {
  job->cinfo.err = jpeg_std_error(&job->error.manager);
  job->error.manager.error_exit = OnJpegError;
  if (setjmp(job->error.jump)) {
    jpeg_destroy_compress(&job->cinfo);
    if (job->file)
      fclose(job->file);
    return kSnapshotFailed;
  }
  jpeg_create_compress(&job->cinfo);

  job->file = fopen(job->path, "wb+");
  if (!job->file) {
    LOG(LS_ERROR) << "rtcimp::write_JPEG_file: filename: " << job->path;
    jpeg_destroy_compress(&job->cinfo);
    return kSnapshotBadArgument;
  }

  jpeg_compress_struct* cinfo = &job->cinfo;
  cinfo->image_width = static_cast<JDIMENSION>(job->width);
  cinfo->image_height = static_cast<JDIMENSION>(job->height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_YCbCr;
  jpeg_set_defaults(cinfo);
  cinfo->raw_data_in = TRUE;
  jpeg_set_quality(cinfo, job->quality, TRUE);
  jpeg_set_colorspace(cinfo, JCS_YCbCr);
  cinfo->comp_info[0].h_samp_factor = 2;
  cinfo->comp_info[0].v_samp_factor = 2;
  cinfo->comp_info[1].h_samp_factor = 1;
  cinfo->comp_info[1].v_samp_factor = 1;
  cinfo->comp_info[2].h_samp_factor = 1;
  cinfo->comp_info[2].v_samp_factor = 1;
  cinfo->dct_method = JDCT_IFAST;
  jpeg_stdio_dest(cinfo, job->file);
  jpeg_start_compress(cinfo, TRUE);

  job->band.reset(new JpegBand(job->width, job->height));
  for (int j = 0; j < job->height; j += 16) {
    job->band->Fill(j, job->planes[0], job->planes[1], job->planes[2],
                    job->pitches[0], job->pitches[1], job->pitches[2]);
    jpeg_write_raw_data(cinfo, job->band->planes(), 16);
  }
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);

  // The library's destination flushes with fwrite; a full disk shows only
  // in the stream's error flag or at close.
  const bool failed = ferror(job->file) != 0;
  const bool closed = fclose(job->file) == 0;
  job->file = nullptr;
  if (failed || !closed) {
    LOG(LS_ERROR) << "rtcimp::write_JPEG_file: write failed. filename: "
                  << job->path;
    return kSnapshotFailed;
  }
  return kSnapshotOk;
}

void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The four-character code of ARGB: blue, green, red, alpha in memory.
constexpr unsigned kFourccArgb = 0x42475241;
constexpr size_t kBmpHeaderSize = 58;

}  // namespace

int write_JPEG_file(const char* path,
                    const uint8_t* y,
                    const uint8_t* u,
                    const uint8_t* v,
                    int pitchY,
                    int pitchU,
                    int pitchV,
                    int quality,
                    int width,
                    int height) {
  if (!path || !y || !u || !v || width <= 0 || height <= 0)
    return kSnapshotBadArgument;
  std::unique_ptr<JpegJob> job(new JpegJob);
  job->path = path;
  job->planes[0] = y;
  job->planes[1] = u;
  job->planes[2] = v;
  // A packed chroma row of an odd width holds the rounded-up half.
  job->pitches[0] = pitchY ? pitchY : width;
  job->pitches[1] = pitchU ? pitchU : (width + 1) / 2;
  job->pitches[2] = pitchV ? pitchV : (width + 1) / 2;
  job->quality = quality;
  job->width = width;
  job->height = height;
  return EncodeJpeg(job.get());
}

int write_BMP_file(const std::string& fileName,
                   const vexo::nyx::IVideoFrame* frame) {
  if (!frame)
    return kSnapshotBadArgument;
  const unsigned width = frame->GetWidth();
  const unsigned height = frame->GetHeight();
  const size_t len = static_cast<size_t>(width) * height * 4;

  FILE* file = fopen(fileName.c_str(), "wb+");
  if (!file) {
    LOG(LS_ERROR) << "write_BMP_file: open file failed. filename=" << fileName;
    return kSnapshotBadArgument;
  }
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[len ? len : 1]);
  if (!pixels) {
    fclose(file);
    LOG(LS_ERROR) << "write_BMP_file: new memory failed. new len=" << len;
    return kSnapshotNoMemory;
  }
  const unsigned converted = frame->ConvertToRgbBuffer(
      kFourccArgb, pixels.get(), static_cast<unsigned>(len),
      static_cast<int32_t>(width * 4));
  if (converted == 0 || converted > len) {
    fclose(file);
    LOG(LS_ERROR) << "write_BMP_file: convert failed. filename=" << fileName;
    return kSnapshotFailed;
  }

  uint8_t header[kBmpHeaderSize] = {};
  header[0] = 'B';
  header[1] = 'M';
  PutLE32(header + 2, static_cast<uint32_t>(len + kBmpHeaderSize));
  PutLE32(header + 10, kBmpHeaderSize);
  PutLE32(header + 14, 40);
  PutLE32(header + 18, width);
  PutLE32(header + 22, static_cast<uint32_t>(-static_cast<int32_t>(height)));
  PutLE16(header + 26, 1);
  PutLE16(header + 28, 32);
  PutLE32(header + 34, static_cast<uint32_t>(len));
  // The resolutions, colour counts and the unused colour-table entry stay 0.

  const bool written =
      fwrite(header, 1, sizeof(header), file) == sizeof(header) &&
      fwrite(pixels.get(), 1, len, file) == len;
  const bool closed = fclose(file) == 0;
  if (!written || !closed) {
    LOG(LS_ERROR) << "write_BMP_file: write failed. filename=" << fileName;
    return kSnapshotFailed;
  }
  return kSnapshotOk;
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

int IVideoRender::Save2Image(const IVideoFrame* frame,
                             const std::string& fileName,
                             int quality) {
  if (!frame || fileName.empty()) {
    RTLOG_F(LS_WARNING) << "frame is null or filename is null.";
    return rtcimp::kSnapshotBadArgument;
  }
  bool bmp = false;
  const size_t dot = fileName.rfind('.');
  if (dot != std::string::npos) {
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension) {
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    bmp = extension == "bmp";
  }
  if (bmp)
    return rtcimp::write_BMP_file(fileName, frame);
  return rtcimp::write_JPEG_file(
      fileName.c_str(), frame->GetYPlane(), frame->GetUPlane(),
      frame->GetVPlane(), frame->GetYPitch(), frame->GetUPitch(),
      frame->GetVPitch(), quality, static_cast<int>(frame->GetWidth()),
      static_cast<int>(frame->GetHeight()));
}

}  // namespace nyx
}  // namespace vexo

#pragma once

// The video codecs the library runs itself: a decoder for each camera codec
// a recording can hold, the H.264 encoder of the pictures it makes (a
// composed mix, a camera re-encoded for an output that carries H.264 only),
// and the painting of one picture into a rectangle of another.

#include <stdint.h>

#include <string>
#include <vector>

#include "mediacrate/kvf.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace mediacrate {

// Larger pictures are not made: a size read from a file must not ask for
// frames of gigabytes.
constexpr int kMaxPictureSide = 4096;

// True for the SDK's video codecs that can be decoded here (0 VP8,
// 1 H.264, 2 VP9, 3 H.265).
bool CanDecodeVideo(int codec);
// An opened decoder for |codec| that hands out the picture of each frame
// it is given; null when there is none.
AVCodecContext* OpenVideoDecoder(int codec);
// An opened libx264 encoder of |width| x |height| YUV 4:2:0 pictures whose
// pts are milliseconds; no B frames, every key frame with its parameter
// sets. Null (logged with |what|) when it cannot be opened.
AVCodecContext* OpenH264Encoder(int width, int height, const std::string& what);
// Hands |frame| (null: the end, which flushes) to |encoder| and appends
// each H.264 frame it gives back to |out| as a video record of |stream|,
// stamped |start| plus the packet's pts in milliseconds; |packet| is the
// caller's scratch packet.
void EncodeH264(AVCodecContext* encoder,
                AVPacket* packet,
                const AVFrame* frame,
                const std::string& stream,
                int64_t start,
                std::vector<KvfRecord>* out);

// How a picture fills a rectangle of another shape. Both keep its aspect
// ratio: kLetterbox shows the whole picture between black bars, kCrop
// fills the rectangle and cuts off what lies outside it.
enum class Fit { kLetterbox, kCrop };

// Paints pictures into a YUV 4:2:0 canvas of a fixed size.
class PicturePainter {
 public:
  PicturePainter() = default;
  ~PicturePainter();
  PicturePainter(const PicturePainter&) = delete;
  PicturePainter& operator=(const PicturePainter&) = delete;

  // Fills the rectangle (|x|, |y|, |w|, |h|; even values inside the
  // canvas) with black.
  static void Black(AVFrame* canvas, int x, int y, int w, int h);
  // Paints |picture| into that rectangle as |fit| says; the rest of the
  // rectangle becomes black. False when nothing was painted.
  bool Paint(const AVFrame* picture,
             Fit fit,
             AVFrame* canvas,
             int x,
             int y,
             int w,
             int h);

 private:
  AVFrame* scratch_ = nullptr;
  AVFrame* cropped_ = nullptr;
  SwsContext* scaler_ = nullptr;
};

}  // namespace mediacrate

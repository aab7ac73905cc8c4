/*
 * Paints one planar YUV test frame per call, computing the pixels from the size, a running frame
 * counter and an optional number. GenerateNextFrame draws into three member planes, background
 * first, then the moving marks, then the barcode, so that later drawing covers earlier drawing,
 * and finally copies the planes out in order. The drawing helpers take a plane with its own width
 * and height, because the two colour planes have half the luma size each way. The barcode helpers
 * pass an x position along: each returns where the next group of bars begins.
 */
#include "talk/media/devices/yuvframegenerator.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

namespace cricket {

namespace {

// EAN left-hand (odd parity) codes of 0 to 9, most significant module
// first; the right-hand codes are their complements.
const int kEanLCodes[10] = {0x0d, 0x19, 0x13, 0x3d, 0x23,
                            0x31, 0x2f, 0x3b, 0x37, 0x0b};
// A module is one bar or space of the code, two pixels wide here. The margin and the guard bars
// fill the background's height exactly (4 + 96 = 100), while digit bars end 16 pixels sooner, so
// the guards stand out below them.
const int kEanModules = 7;
const int kUnitBarWidth = 2;
const int kBarcodeGuardBarHeight = 96;
const int kBarcodeNormalBarHeight = 80;
const int kBarcodeMargin = 4;

// |n| walked back and forth over 0 .. limit - 1.
int Bounce(int n, int limit) {
  // A very small frame can have a halved side of 0, and the modulo below would then divide by
  // zero.
  if (limit <= 0)
    return 0;
  // One round trip takes 2 * limit steps, and both end positions are held for two steps. With
  // limit 320, n = 319 and n = 320 both give 319, and n = 330 gives 640 - 1 - 330 = 309.
  int pos = n % (2 * limit);
  if (pos >= limit)
    pos = 2 * limit - 1 - pos;
  return pos;
}

}  // namespace

// The size is one luma plane and two quarter-size colour planes: 640x480 gives 307200 + 2 * 76800
// = 460800 bytes. The barcode sits in the lower left corner; a start of -1 marks it as disabled,
// which GenerateNextFrame tests and GetBarcodeBounds passes on to its caller.
YuvFrameGenerator::YuvFrameGenerator(int width, int height, bool enable_barcode)
    : width_(width),
      height_(height),
      frame_index_(0),
      frame_data_size_(width * height + 2 * (width * height / 4)),
      y_data_(static_cast<size_t>(width) * height),
      u_data_(static_cast<size_t>(width) * height / 4),
      v_data_(static_cast<size_t>(width) * height / 4),
      barcode_start_x_(enable_barcode ? 0 : -1),
      barcode_start_y_(enable_barcode ? height - kBarcodeBackgroundHeight
                                      : -1) {}

void YuvFrameGenerator::GenerateNextFrame(uint8_t* frame_buffer,
                                          int32_t barcode_value) {
  std::fill(y_data_.begin(), y_data_.end(), 0);
  std::fill(u_data_.begin(), u_data_.end(), 0);
  std::fill(v_data_.begin(), v_data_.end(), 0);

  DrawLandscape(y_data_.data(), width_, height_);
  DrawGradientX(u_data_.data(), width_ / 2, height_ / 2);
  DrawGradientY(v_data_.data(), width_ / 2, height_ / 2);
  DrawMovingLineX(u_data_.data(), width_ / 2, height_ / 2, frame_index_);
  DrawMovingLineY(v_data_.data(), width_ / 2, height_ / 2, frame_index_);
  DrawBouncingCube(y_data_.data(), width_, height_, frame_index_);

  // Drawn last so that the moving square cannot hide any bars.
  if (barcode_value >= 0 && barcode_start_x_ >= 0)
    DrawBarcode(static_cast<uint32_t>(barcode_value));

  memcpy(frame_buffer, y_data_.data(), y_data_.size());
  frame_buffer += y_data_.size();
  memcpy(frame_buffer, u_data_.data(), u_data_.size());
  frame_buffer += u_data_.size();
  memcpy(frame_buffer, v_data_.data(), v_data_.size());

  // The counter wraps from 65535 to 0, so the value given to Bounce is never negative.
  frame_index_ = static_cast<uint16_t>(frame_index_ + 1);
}

void YuvFrameGenerator::DrawLandscape(uint8_t* p, int w, int h) {
  // The limits themselves are excluded below. At 640x480 the vertical band covers columns 301 to
  // 339 and the horizontal one rows 226 to 254.
  const int x_lo = w / 2 - w / 32, x_hi = w / 2 + w / 32;
  const int y_lo = h / 2 - h / 32, y_hi = h / 2 + h / 32;
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      // The divisor is i + 1 so that row 0 does not divide by zero. Row 100 repeats a ramp of 0 to
      // 100; in rows past 255 the cast wraps larger values to eight bits.
      uint8_t value = static_cast<uint8_t>(j % (i + 1));
      // Inside the bands, diagonal stripes alternate every 8 pixels: at row 100, column 308 gives
      // 408 / 8 = 51, odd and so white, and column 301 gives 50, black.
      if ((j > x_lo && j < x_hi) || (i > y_lo && i < y_hi))
        value = (((i + j) / 8) % 2) ? 255 : 0;
      p[i * w + j] = value;
    }
  }
}

void YuvFrameGenerator::DrawGradientX(uint8_t* p, int w, int h) {
  // Since j stays below w, the value stays below 256 and fits a byte: with w = 320, column 80
  // gives 64 and column 319 gives 255.
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j)
      p[i * w + j] = static_cast<uint8_t>(j * 256 / w);
}

void YuvFrameGenerator::DrawGradientY(uint8_t* p, int w, int h) {
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j)
      p[i * w + j] = static_cast<uint8_t>(i * 256 / h);
}

void YuvFrameGenerator::DrawMovingLineX(uint8_t* p, int w, int h, int n) {
  const int x = Bounce(n, w);
  for (int i = 0; i < h; ++i)
    p[i * w + x] = 255;
}

void YuvFrameGenerator::DrawMovingLineY(uint8_t* p, int w, int h, int n) {
  const int y = Bounce(n, h);
  for (int j = 0; j < w; ++j)
    p[y * w + j] = 255;
}

void YuvFrameGenerator::DrawBouncingCube(uint8_t* p, int w, int h, int n) {
  const int x = Bounce(n, w), y = Bounce(n, h);
  const int half_w = w / 16, half_h = h / 16;
  // The centre travels right to the edges, so the square is clipped to the plane. In frame 0 it is
  // centred on (0, 0) and only its lower right quarter shows, 40x30 pixels at 640x480.
  for (int i = std::max(0, y - half_h); i < std::min(h, y + half_h); ++i)
    for (int j = std::max(0, x - half_w); j < std::min(w, x + half_w); ++j)
      p[i * w + j] = 255;
}

void YuvFrameGenerator::GetBarcodeBounds(int* top,
                                         int* left,
                                         int* width,
                                         int* height) const {
  *top = barcode_start_y_;
  *left = barcode_start_x_;
  *width = kBarcodeBackgroundWidth;
  *height = kBarcodeBackgroundHeight;
}

void YuvFrameGenerator::DrawBlockRectangle(uint8_t* p,
                                           int x_start,
                                           int y_start,
                                           int width,
                                           int height,
                                           int pitch,
                                           uint8_t value) {
  for (int y = y_start; y < y_start + height; ++y)
    for (int x = x_start; x < x_start + width; ++x)
      p[x + y * pitch] = value;
}

void YuvFrameGenerator::DrawBarcode(uint32_t value) {
  // The digits, at least seven, and the check digit of the first seven.
  char text[16];
  snprintf(text, sizeof(text), "%07u", value);
  std::string digits(text);
  // Weights run 3, 1, 3, ... from the left. For 1500000 the sum is 3 * 1 + 1 * 5 = 8, so the check
  // digit is 2; the outer modulo turns a 10 into 0 when the sum is a multiple of ten.
  int sum = 0;
  for (int i = 0; i < 7; ++i)
    sum += (digits[i] - '0') * ((i % 2) ? 1 : 3);
  digits.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));

  const int x0 = barcode_start_x_, y0 = barcode_start_y_;
  // Stays inside the frame: the background and bars are clipped to it.
  const int bg_w = std::min(kBarcodeBackgroundWidth, width_ - x0);
  const int bg_h = std::min(kBarcodeBackgroundHeight, height_ - y0);
  DrawBlockRectangle(y_data_.data(), x0, y0, bg_w, bg_h, width_, 255);
  // 128 is neutral chroma, which keeps the background white instead of tinted. Coordinates and
  // sizes are halved to match the colour planes.
  DrawBlockRectangle(u_data_.data(), x0 / 2, y0 / 2, bg_w / 2, bg_h / 2,
                     width_ / 2, 128);
  DrawBlockRectangle(v_data_.data(), x0 / 2, y0 / 2, bg_w / 2, bg_h / 2,
                     width_ / 2, 128);

  // Eight digits take 3 + 28 + 5 + 28 + 3 = 67 modules or 134 pixels, so the bars span x0 + 12 to
  // x0 + 146 and leave white on both sides within the 160-pixel background.
  int x = x0 + 12;
  const int y = y0 + kBarcodeMargin;
  x = DrawSideGuardBars(x, y, kBarcodeGuardBarHeight);
  const int count = static_cast<int>(digits.size());
  for (int i = 0; i < count; ++i) {
    if (i == 4)
      x = DrawMiddleGuardBars(x, y, kBarcodeGuardBarHeight);
    x = DrawEanEncodedDigit(digits[i] - '0', x, y, kBarcodeNormalBarHeight,
                            i >= 4);
  }
  DrawSideGuardBars(x, y, kBarcodeGuardBarHeight);
}

// Three modules: bar, space, bar.
int YuvFrameGenerator::DrawSideGuardBars(int x, int y, int height) {
  for (int i = 0; i < 2; ++i) {
    if (x + kUnitBarWidth <= width_)
      DrawBlockRectangle(y_data_.data(), x, y, kUnitBarWidth, height, width_,
                         0);
    x += kUnitBarWidth * 2;
  }
  // The loop has stepped over a space after the second bar too; taking it back leaves x three
  // modules on, where the first digit starts or the code ends.
  return x - kUnitBarWidth;
}

// Five modules: space, bar, space, bar, space.
int YuvFrameGenerator::DrawMiddleGuardBars(int x, int y, int height) {
  x += kUnitBarWidth;
  for (int i = 0; i < 2; ++i) {
    if (x + kUnitBarWidth <= width_)
      DrawBlockRectangle(y_data_.data(), x, y, kUnitBarWidth, height, width_,
                         0);
    x += kUnitBarWidth * 2;
  }
  // The trailing space is kept here, so x has moved five modules, 10 pixels.
  return x;
}

int YuvFrameGenerator::DrawEanEncodedDigit(int digit,
                                           int x,
                                           int y,
                                           int height,
                                           bool r_code) {
  const int code = r_code ? (~kEanLCodes[digit] & 0x7f) : kEanLCodes[digit];
  for (int i = kEanModules - 1; i >= 0; --i) {
    // A set bit is a black bar and a clear one leaves the white background. Digit 0 is 0001101 on
    // the left and 1110010 on the right. A bar that would cross the right edge is skipped, but x
    // still advances.
    if (((code >> i) & 1) && x + kUnitBarWidth <= width_)
      DrawBlockRectangle(y_data_.data(), x, y, kUnitBarWidth, height, width_,
                         0);
    x += kUnitBarWidth;
  }
  return x;
}

}  // namespace cricket

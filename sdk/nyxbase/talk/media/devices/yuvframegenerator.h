#pragma once

// Draws the test pattern: a landscape of stripes and gradients with moving
// lines and a moving square, and optionally an EAN-8 barcode of a number
// (the capturer's elapsed time) that a reader can check frames by.

#include <stdint.h>

#include <vector>

namespace cricket {

class YuvFrameGenerator {
 public:
  YuvFrameGenerator(int width, int height, bool enable_barcode);

  // Draws the next frame into |frame_buffer| (Y, U, V one after the
  // other, |size| bytes at least); |barcode_value| < 0 draws no barcode.
  void GenerateNextFrame(uint8_t* frame_buffer, int32_t barcode_value);

  int GetFrameSize() const { return frame_data_size_; }
  int GetHeight() const { return height_; }
  int GetWidth() const { return width_; }
  void GetBarcodeBounds(int* top, int* left, int* width, int* height) const;

  static constexpr int kBarcodeBackgroundWidth = 160;
  static constexpr int kBarcodeBackgroundHeight = 100;

 private:
  void DrawLandscape(uint8_t* p, int w, int h);
  void DrawGradientX(uint8_t* p, int w, int h);
  void DrawGradientY(uint8_t* p, int w, int h);
  void DrawMovingLineX(uint8_t* p, int w, int h, int n);
  void DrawMovingLineY(uint8_t* p, int w, int h, int n);
  void DrawBouncingCube(uint8_t* p, int w, int h, int n);
  void DrawBarcode(uint32_t value);
  int DrawSideGuardBars(int x, int y, int height);
  int DrawMiddleGuardBars(int x, int y, int height);
  int DrawEanEncodedDigit(int digit, int x, int y, int height, bool r_code);
  void DrawBlockRectangle(uint8_t* p, int x_start, int y_start, int width,
                          int height, int pitch, uint8_t value);

  const int width_;
  const int height_;
  uint16_t frame_index_;
  const int frame_data_size_;
  std::vector<uint8_t> y_data_;
  std::vector<uint8_t> u_data_;
  std::vector<uint8_t> v_data_;
  int barcode_start_x_;
  int barcode_start_y_;
};

}  // namespace cricket

#include "webrtc/modules/video_coding/main/source/xor_code_rate_table.h"

#include <array>

namespace webrtc {

namespace {

// The table is built from one rule:
// - Every row is 0 at no loss and rises to its end value at loss index
//   128: 51 for row 0, 78 for row 1, then in even steps to 127 at row 5;
//   127 for every row from 5 on.
// - Rows 0 to 4 rise in a straight line from 0 to their end value.
// - Rows 5 to 49 take their first ten cells from three anchor rows (5, 20
//   and 49), interpolated linearly between the anchors row by row and
//   rounded; from loss index 9 they rise in a straight line to 127.
// Each anchor prefix rises with the loss, so do the interpolations and the
// straight lines after them: protection never falls as loss grows.
const int kPrefixLength = 10;
const int kAnchorRows[3] = {5, 20, 49};
const uint8_t kAnchorPrefix[3][kPrefixLength] = {
    {0, 0, 0, 0, 0, 0, 0, 4, 14, 27},
    {0, 29, 29, 29, 29, 29, 56, 56, 59, 70},
    {0, 13, 27, 40, 54, 54, 67, 76, 76, 76},
};

int Round(double v) {
  return static_cast<int>(v + 0.5);
}

int EndValue(int row) {
  if (row == 0)
    return 51;
  if (row >= 5)
    return 127;
  // 78 at row 1 to 127 at row 5.
  return Round(78.0 + (127.0 - 78.0) * (row - 1) / 4.0);
}

double Prefix(int row, int column) {
  int a = 0;
  if (row > kAnchorRows[1])
    a = 1;
  const int r0 = kAnchorRows[a];
  const int r1 = kAnchorRows[a + 1];
  const double w = static_cast<double>(row - r0) / (r1 - r0);
  return kAnchorPrefix[a][column] +
         w * (kAnchorPrefix[a + 1][column] - kAnchorPrefix[a][column]);
}

std::array<std::array<uint8_t, kXorLossColumns>, kXorRateRows> Build() {
  std::array<std::array<uint8_t, kXorLossColumns>, kXorRateRows> t{};
  for (int row = 0; row < kXorRateRows; ++row) {
    const int end = EndValue(row);
    if (row < 5) {
      for (int l = 0; l < kXorLossColumns; ++l)
        t[row][l] = static_cast<uint8_t>(Round(end * l / 128.0));
      continue;
    }
    const int p9 = Round(Prefix(row, kPrefixLength - 1));
    for (int l = 0; l < kXorLossColumns; ++l) {
      if (l < kPrefixLength) {
        t[row][l] = static_cast<uint8_t>(Round(Prefix(row, l)));
      } else {
        t[row][l] = static_cast<uint8_t>(
            Round(p9 + (end - p9) * (l - 9) / (128.0 - 9.0)));
      }
    }
  }
  return t;
}

}  // namespace

uint8_t XorCodeRate(int rate_index, int loss_index) {
  static const auto table = Build();
  if (rate_index < 0)
    rate_index = 0;
  if (rate_index >= kXorRateRows)
    rate_index = kXorRateRows - 1;
  if (loss_index < 0)
    loss_index = 0;
  if (loss_index >= kXorLossColumns)
    loss_index = kXorLossColumns - 1;
  return table[rate_index][loss_index];
}

}  // namespace webrtc

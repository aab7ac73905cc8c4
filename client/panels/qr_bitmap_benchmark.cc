// The picture of a 100-byte join link written to a file, against the
// encoder alone on the same text: the same link again (the invite page
// shows it each time it opens), and two links in turn.

#include <benchmark/benchmark.h>
#include <qrencode.h>
#include <unistd.h>

#include <string>

#include "panels/qr_code_bitmap.h"

namespace {

std::string link100() {
  std::string link = "https://meet.example.com/j?id=123456789&pwd=5f4dcc3b5aa765d61d8327deb882cf99";
  link += std::string(100 - link.size(), 'x');
  return link;
}

void BM_WriteQrCodeBitmap(benchmark::State& state) {
  const std::string text = link100();
  const std::string path = "/tmp/qr_bitmap_benchmark." + std::to_string(getpid()) + ".bmp";
  for (auto _ : state)
    writeQrCodeBitmap(text, path);
  unlink(path.c_str());
}
BENCHMARK(BM_WriteQrCodeBitmap);

// Two links in turn: every call replaces the file.
void BM_WriteQrCodeBitmapChanging(benchmark::State& state) {
  const std::string texts[2] = {link100(), link100().replace(40, 1, "y")};
  const std::string path = "/tmp/qr_bitmap_benchmark." + std::to_string(getpid()) + ".c.bmp";
  int i = 0;
  for (auto _ : state)
    writeQrCodeBitmap(texts[i++ & 1], path);
  unlink(path.c_str());
}
BENCHMARK(BM_WriteQrCodeBitmapChanging);

// The picture built in memory, as the invite page shows it.
void BM_QrCodeBitmapBytes(benchmark::State& state) {
  const std::string text = link100();
  for (auto _ : state)
    benchmark::DoNotOptimize(qrCodeBitmapBytes(text));
}
BENCHMARK(BM_QrCodeBitmapBytes);

void BM_EncodeOnly(benchmark::State& state) {
  const std::string text = link100();
  for (auto _ : state) {
    QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1);
    benchmark::DoNotOptimize(code);
    QRcode_free(code);
  }
}
BENCHMARK(BM_EncodeOnly);

}  // namespace

BENCHMARK_MAIN();

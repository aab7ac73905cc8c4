// The avatar editor's whole pass over a camera picture (load, zoom to 15,
// pan, confirm: cut and PNG) against the bare work of the same result with
// QImage: load, copy of the same rectangle, PNG into memory.

#include <stdlib.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include "benchmark/benchmark.h"
#include "settings/head_crop.h"
#include "settings/testing/avatar_samples.h"

namespace {

QString& samplePath() {
  static QString path;
  return path;
}

const QPoint kScroll(100, 60);

void BM_EditorCut(benchmark::State& state) {
  for (auto _ : state) {
    QByteArray png = cutWithEditor(samplePath(), 15, kScroll);
    if (png.isEmpty())
      state.SkipWithError("no cut");
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_EditorCut)->Unit(benchmark::kMillisecond);

void BM_ReferenceCut(benchmark::State& state) {
  const QSize picture(4000, 3000);
  const QRect cut =
      headCropRect(picture, fitToViewport(picture, QSize(260, 260)),
                   QSize(260, 260), kScroll, zoomScale(15));
  for (auto _ : state) {
    QImage image(samplePath());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.copy(cut).save(&buffer, "PNG");
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_ReferenceCut)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  samplePath() = dir.filePath("camera.jpg");
  if (!writeSampleJpeg(samplePath(), 4000, 3000))
    return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

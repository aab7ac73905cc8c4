// The mixed picture laid out again for a 5 x 5 gallery: the record
// manager's resetRecordLayout on the doubles (the room window's answer,
// the 4-decimal tiles, the exporter's select), against computing the same
// 25 records in a bare loop. The layout's debug lines are off in both.
// Run with --benchmark_repetitions=9 --benchmark_report_aggregates_only
// for the medians.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QLoggingCategory>
#include <QString>
#include <QTemporaryDir>

#include "panels/crecord_manager.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/fake_screen_recorder.h"
#include "testing/fake_stream_exporter.h"
#include "testing/recording_engine_face.h"

namespace {

using VideoInfo = vexo::nyx::IMStreamExporter::VideoInfo;

constexpr int kRows = 5;
constexpr int kCols = 5;

std::string viewId(int i) {
  return "user" + std::to_string(i) + "@20_cam";
}

void BM_ResetRecordLayout(benchmark::State& state) {
  QLoggingCategory::setFilterRules("corvala.record.layout.debug=false");
  QTemporaryDir dir;
  QFile f(dir.filePath("setting.ini"));
  f.open(QIODevice::WriteOnly);
  f.write("[setting]\nrecordType=1\nscRecordedFilesPath=" + dir.path().toUtf8() + "\n");
  f.close();
  RecordingEngineFace engine;
  CSettingManager settings(dir.filePath("setting.ini"), &engine);
  settings.load();
  FakeStreamExporter exporter;
  exporter.journalLayouts = false;
  FakeScreenRecorder recorder;
  FakeRoomWindow room;
  room.roomId = "123";
  room.exporter = &exporter;
  room.layout.galleryRows = kRows;
  room.layout.galleryCols = kCols;
  for (int i = 0; i < kRows * kCols; ++i)
    room.layout.views.push_back({viewId(i), true});
  RecordManagerParts parts;
  parts.settings = &settings;
  parts.screenRecorder = &recorder;
  CRecordManager manager(&room, parts);
  manager.slot_startRecord();
  if (manager.exporterId().empty())
    state.SkipWithError("the mix recording did not start");
  for (auto _ : state)
    manager.resetRecordLayout();
  if (exporter.lastLayout().size() != size_t(kRows * kCols))
    state.SkipWithError("not 25 records");
}
BENCHMARK(BM_ResetRecordLayout);

// The same records: the tile size rounded to 4 decimals, one record a
// view, into a list kept between calls.
void BM_BareGalleryLoop(benchmark::State& state) {
  std::vector<std::string> ids;
  for (int i = 0; i < kRows * kCols; ++i)
    ids.push_back(viewId(i));
  std::vector<VideoInfo> out;
  for (auto _ : state) {
    out.clear();
    const float h = QString::number((1 - (kRows + 1) * 0.005) / kRows, 'f', 4).toFloat();
    const float w = QString::number((1 - (kCols + 1) * 0.005) / kCols, 'f', 4).toFloat();
    for (int n = 0; n < kRows * kCols; ++n) {
      const int col = n % kCols;
      const int row = n / kCols;
      out.emplace_back(ids[n], float(col * 0.005 + 0.005 + col * w),
                       float(row * 0.005 + 0.005 + row * h), w, h, 0);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BareGalleryLoop);

}  // namespace

BENCHMARK_MAIN();

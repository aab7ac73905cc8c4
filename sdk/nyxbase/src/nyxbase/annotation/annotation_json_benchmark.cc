// A 1,000-point free-hand line through its JSON text (write, then read into
// a new object) against jsoncpp writing and parsing the same value tree
// bare. Prints the ratio of the medians.

#include <json/json.h>
#include <stdio.h>

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "src/nyxbase/annotation/annotationobject.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace {

// Built on the first call and shared by both benchmarks, so they work on the same data; it is kept
// until the process ends. The points run from (-700, 0) to (2297, 243), so negative coordinates
// are covered too.
rtcimp::AnnotationPolyline* Line() {
  static rtcimp::AnnotationPolyline* line = [] {
    rtcimp::AnnotationPolyline points;
    for (int i = 0; i < 1000; ++i)
      points.AddPoint(rtcimp::tagPoint(i * 3 - 700, (i * 37) % 1080));
    auto* made = new rtcimp::AnnotationPolyline();
    made->CopyDataFrom(&points);
    // The ids are set after CopyDataFrom, so nothing copied from |points| can replace them.
    made->SetObjectId("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    made->SetUserId("user_42");
    made->SetAnnotationId("board 7");
    return made;
  }();
  return line;
}

// The string and the target object are made anew in each pass, so their construction and
// destruction count in the time.
void BM_AnnotationJsonRoundTrip(benchmark::State& state) {
  rtcimp::AnnotationPolyline* line = Line();
  for (auto _ : state) {
    std::string text;
    line->CopyDataToJson(text);
    rtcimp::AnnotationPolyline read;
    bool ok = read.CopyDataFromJson(text);
    // Uses the result so that the compiler cannot drop the work as dead code.
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_AnnotationJsonRoundTrip);

void BM_JsoncppBare(benchmark::State& state) {
  // The tree the object writes, built once: the reference writes and
  // parses only.
  std::string text;
  // Runs before the loop and so stays out of the measured time, as does the parse into |tree|.
  Line()->CopyDataToJson(text);
  Json::Value tree;
  {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &tree, nullptr);
  }
  Json::StreamWriterBuilder writer;
  // An empty indentation makes jsoncpp write compact text without line breaks.
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  Json::CharReaderBuilder builder;
  for (auto _ : state) {
    const std::string out = Json::writeString(writer, tree);
    // newCharReader hands over ownership, and a new reader per pass is part of the measured cost.
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    bool ok = reader->parse(out.data(), out.data() + out.size(), &parsed,
                            nullptr);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_JsoncppBare);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_AnnotationJsonRoundTrip");
  const rtc::MedianReporter::Figures* bare = reporter.Find("BM_JsoncppBare");
  // Either figure can be missing, for instance when a command-line filter leaves a benchmark out;
  // then no ratio is printed. The time check prevents a division by zero. With 3,000 ns against
  // 2,000 ns the line shows 1.50.
  if (ours && bare && bare->real_time > 0) {
    printf("annotation JSON: %.0f ns for 1,000 points, %.2f times jsoncpp bare\n",
           ours->real_time, ours->real_time / bare->real_time);
  }
  return 0;
}

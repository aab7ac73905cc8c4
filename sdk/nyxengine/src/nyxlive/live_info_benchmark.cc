// A findLives reply of 100 lives read into LiveInfo records, against
// jsoncpp parsing the same text alone, in the same run; prints the medians'
// ratio (aim: at most 2).

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <json/json.h>

#include "src/nyxengine/testing/median_reporter.h"
#include "src/nyxlive/restreply.h"

namespace {

// Builds the reply with jsoncpp's own writer, so the text is valid JSON by construction. Strings
// differ from item to item through i, duration runs from 3600 to 3699 and status cycles through 0
// to 4.
std::string Reply() {
  Json::Value data(Json::objectValue);
  data["total"] = 100;
  data["begin"] = 0;
  Json::Value& items = data["items"];
  for (int i = 0; i < 100; ++i) {
    Json::Value item(Json::objectValue);
    const std::string n = std::to_string(i);
    item["id"] = "live-" + n;
    item["roomId"] = "room-" + n;
    item["name"] = "Weekly talk " + n;
    item["description"] = "The weekly talk of the team, number " + n;
    item["tags"] = "talk,team";
    item["userId"] = "user-" + n;
    item["createTime"] = "2026-12-19 10:00:00";
    item["duration"] = 3600 + i;
    item["audioType"] = 1;
    item["videoType"] = 1;
    item["status"] = i % 5;
    item["rtmpurl"] = "rtmp://live.example/app/stream-" + n;
    item["hlsurl"] = "http://live.example/app/stream-" + n + ".m3u8";
    items.append(item);
  }
  Json::Value root(Json::objectValue);
  root["result"] = 0;
  root["err"] = "";
  root["data"] = data;
  return Json::FastWriter().write(root);
}

// Built on the first call and kept for the rest of the process, so both benchmarks read the very
// same bytes and the returned reference stays valid.
const std::string& Text() {
  static const std::string text = Reply();
  return text;
}

// Times the whole way from text to records. The vector is declared inside the loop, so each
// iteration also pays for allocating and freeing its 100 records.
void BM_ReadLiveInfos(benchmark::State& state) {
  for (auto _ : state) {
    unsigned total = 0, begin = 0;
    std::vector<vexo::nyx::LiveInfo> infos;
    const int result = rtcimp::readLiveInfosReply(Text(), &total, &begin, &infos);
    if (result != 0 || infos.size() != 100)
      state.SkipWithError("the reply did not read");
    benchmark::DoNotOptimize(infos.data());
  }
}
BENCHMARK(BM_ReadLiveInfos)->Unit(benchmark::kMicrosecond);

// The reference figure. The reader is made once, outside the loop, so what is timed is the parse
// and the building and freeing of the Json::Value tree.
void BM_JsoncppParseOnly(benchmark::State& state) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (auto _ : state) {
    Json::Value root;
    std::string errors;
    const std::string& text = Text();
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
      state.SkipWithError("the reply did not parse");
    benchmark::DoNotOptimize(&root);
  }
}
BENCHMARK(BM_JsoncppParseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtcimp::testing::MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The lookups go by the benchmark functions' names as text: rename a function and these strings
  // must follow, or the ratio line is no longer printed.
  const auto ours = reporter.medians.find("BM_ReadLiveInfos");
  const auto reference = reporter.medians.find("BM_JsoncppParseOnly");
  // A filter on the command line can leave either benchmark out, and a zero reference cannot be
  // divided by. With medians of 300 and 200 the line shows 1.500.
  if (ours != reporter.medians.end() && reference != reporter.medians.end() &&
      reference->second > 0) {
    printf("ratio read into LiveInfo / jsoncpp parse alone (aim: at most 2): %.3f\n",
           ours->second / reference->second);
  }
  return 0;
}

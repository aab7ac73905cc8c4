// 100,000 translation lookups in a 2,000-key file through getStringVar,
// and as many without any file, against the same lookups in the parsed
// jsoncpp document.

#include <stdlib.h>

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "benchmark/benchmark.h"
#include "shell/app_dir.h"
#include "shell/string_vars.h"

namespace {

// With 2,000 keys, the 100,000 lookups of one iteration read each key 50 times, in the same order
// every round.
const int kKeys = 2000;
const int kLookups = 100000;

// One serialized text is both written to disk and parsed into |parsed|, so the two kinds of lookup
// search the same data. |keys| and |qkeys| hold the same key at the same index, which keeps string
// conversion out of the timed loops.
struct Fixture {
  Fixture() {
    Json::Value doc(Json::objectValue);
    for (int i = 0; i < kKeys; ++i) {
      const std::string key =
          "nyx3.page" + std::to_string(i % 40) + ".text" + std::to_string(i);
      doc[key] = "翻译文本 translated text number " + std::to_string(i);
      keys.push_back(key);
      qkeys.push_back(QString::fromStdString(key));
    }
    const std::string text =
        Json::writeString(Json::StreamWriterBuilder(), doc);
    // Opening a file for writing makes no folders, so "custom" has to exist first.
    QDir().mkpath(getDataPath() + "custom");
    QFile f(getDataPath() + getStringVarsFile());
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), qint64(text.size()));
    f.close();

    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    reader->parse(text.data(), text.data() + text.size(), &parsed, &errors);
  }
  std::vector<std::string> keys;
  std::vector<QString> qkeys;
  Json::Value parsed;
};

// Built at the first call, from inside a benchmark, hence after main has set the environment;
// later calls share it.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_GetStringVar(benchmark::State& state) {
  Fixture& f = fixture();
  // The first lookup reads the file.
  if (getStringVar(f.qkeys[kKeys - 1]).isEmpty()) {
    state.SkipWithError("the translations file was not read");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) {
      QString text = getStringVar(f.qkeys[i % kKeys]);
      benchmark::DoNotOptimize(text);
    }
  }
}
BENCHMARK(BM_GetStringVar)->Unit(benchmark::kMillisecond);

// The same lookups while the translations file is missing in both of its
// folders (a site that never had one): each gives the empty text.
void BM_GetStringVarWithoutAFile(benchmark::State& state) {
  Fixture& f = fixture();
  const QString file = getStringVarsFile();
  // The new name makes the first timed lookup resolve its paths again; the old name is put back
  // below because the setting is shared by the whole process.
  setStringVarsFile("custom/none_here.json");
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) {
      QString text = getStringVar(f.qkeys[i % kKeys]);
      benchmark::DoNotOptimize(text);
    }
  }
  setStringVarsFile(file);
}
BENCHMARK(BM_GetStringVarWithoutAFile)->Unit(benchmark::kMillisecond);

void BM_JsoncppLookup(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) {
      const std::string& key = f.keys[i % kKeys];
      // Unlike operator[], find adds no member for an absent key but returns null, which the next
      // line turns into empty text.
      const Json::Value* v = f.parsed.find(key.data(), key.data() + key.size());
      std::string text = v && v->isString() ? v->asString() : std::string();
      benchmark::DoNotOptimize(text);
    }
  }
}
BENCHMARK(BM_JsoncppLookup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Declared first so that the folder outlasts all the runs; it is removed when main returns.
  QTemporaryDir root;
  setenv("CORVALA_HOME", root.path().toLocal8Bit().constData(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

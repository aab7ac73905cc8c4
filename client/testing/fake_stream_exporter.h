/*
 * Stands in for a room's stream exporter by writing requests to a text journal and answering from
 * queues that the test fills, so no media is produced. A server creation takes two steps: the call
 * returns its result and parks the callback, and a later answer runs that callback on a separate
 * thread. One mutex guards the journal, the queues, the layout and the parked callbacks, and a
 * second guards the list of answer threads; no method holds both at once. Answer threads have to
 * be joined before the object goes, which the destructor does.
 */
#pragma once

// A room's stream exporter for the record manager's tests: a journal of the
// calls with their ids, paths and views ("createLocalRecorder(e1,/b/x.kvf,
// 646x484,0,500,15)", "pauseResume(e1,1)" ...), the last mixed layout,
// refusals taken from per-call queues (0 when empty), and the creation
// callbacks of server recorders, answered on a thread of the fake's own
// (answerOnThread) or held until the test answers them (answerHeld).

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nyx/nyx_stream_exporter.h"
#include "testing/fake_room_module.h"

// Only removals reach the journal, through the log function given by the owner; the other
// overrides have no effect that a test could see.
class FakeVideoMixer : public vexo::nyx::IVideoMixer {
 public:
  explicit FakeVideoMixer(std::function<void(const std::string&)> log)
      : log_(std::move(log)) {}
  ~FakeVideoMixer() override = default;
  int addMetaData(const vexo::String&, const vexo::String&) override { return 0; }
  int setScaleType(int) override { return 0; }
  int setAutoLayout(bool) override { return 0; }
  int addSubVideo(const vexo::String&, uint16_t, float, float, float, float) override {
    return 0;
  }
  int modSubVideo(const vexo::String&, uint16_t, float, float, float, float) override {
    return 0;
  }
  // The exporter's log function takes the exporter's mutex, so this must not be called while that
  // mutex is held.
  bool rmvSubVideo(const vexo::String& id) override {
    log_("rmvSubVideo(" + id + ")");
    return true;
  }
  void clearSubVideos() override {}

 private:
  std::function<void(const std::string&)> log_;
};

class FakeStreamExporter
    : public FakeRoomModule<vexo::nyx::IMStreamExporter> {
 public:
  using String = vexo::String;
  using Result = vexo::nyx::Result;
  using ExporterInfo = vexo::nyx::ExporterInfo;

  // Joins before the members go: destroying a joinable std::thread ends the process, and a running
  // callback may still call into this object.
  ~FakeStreamExporter() override { joinAnswers(); }

  void setListener(ResultListener) override {}
  Result createLocalRecorder(String& eId,
                             const String& filePath,
                             const ViewInfo& view) override {
    std::lock_guard<std::mutex> lock(mutex);
    // An id from the caller is kept and leaves the counter alone; an empty one becomes e1, e2 and
    // so on, handed back through the reference. The number is used up even when the call is then
    // refused, so after a refused e1 the next empty id gets e2.
    if (eId.empty())
      eId = "e" + std::to_string(++made);
    calls.push_back("createLocalRecorder(" + eId + "," + filePath + "," +
                    viewText(view) + ")");
    return next("createLocalRecorder");
  }
  Result createLocalRealtimeRecorder(String&, StreamOut*, const ViewInfo&) override {
    return 1004;
  }
  Result createLocalRealtimeRecorder(String&, const String&, const ViewInfo&) override {
    return 1004;
  }
  Result createLocalLivecast(String&, const String&, const ViewInfo&) override {
    return 1004;
  }
  Result createServerRecorder(String& eId,
                              const String& filePath,
                              const ViewInfo& view,
                              CreateCallback cb) override {
    // Declared outside the inner block because the lock must be released before answerHeld, which
    // takes the same non-recursive mutex.
    Result r;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (eId.empty())
        eId = "e" + std::to_string(++made);
      calls.push_back("createServerRecorder(" + eId + "," + filePath + "," +
                      viewText(view) + ")");
      r = next("createServerRecorder");
      // A refused creation parks no callback, so answerHeld has nothing to run for it.
      if (r != 0)
        return r;
      held.push_back({eId, std::move(cb)});
    }
    // Answers everything held so far, earlier creations included, and the callback can run before
    // this method has returned.
    if (answerOnThread)
      answerHeld(answerResult);
    return r;
  }
  Result createServerRealtimeRecorder(String&, const String&, const ViewInfo&,
                                      CreateCallback) override {
    return 1004;
  }
  Result createServerLivecast(String&, const String&, const String&,
                              const ViewInfo&, CreateCallback) override {
    return 1004;
  }
  Result updateExporterInfo(const String&, const String&) override { return 1011; }
  Result selectAudio4Exporter(const String& eId, const String& user) override {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back("selectAudio4Exporter(" + eId + "," + user + ")");
    return next("selectAudio4Exporter");
  }
  Result selectSingleVideo4Exporter(const String&, const String&) override {
    return 1004;
  }
  // Keeps the latest list in full for lastLayout; the journal gets just its size, so three videos
  // on e1 read selectMixedVideos4Exporter(e1,3). The result is 0 whatever refuse has queued, since
  // next is not asked.
  Result selectMixedVideos4Exporter(
      const String& eId,
      const std::vector<VideoInfo>& videos) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++layouts;
    layout = videos;
    if (journalLayouts)
      calls.push_back("selectMixedVideos4Exporter(" + eId + "," +
                      std::to_string(videos.size()) + ")");
    return 0;
  }
  vexo::nyx::IVideoMixer* getVideoMixer(const String&) override {
    return hasMixer ? &mixer : nullptr;
  }
  Result pauseResume(const String& eId, bool isResume) override {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back("pauseResume(" + eId + "," + (isResume ? "1" : "0") + ")");
    return 0;
  }
  Result stopExporter(const String& eId) override {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back("stopExporter(" + eId + ")");
    return next("stopExporter");
  }
  Result stopExporterAll() override { return 0; }
  Result getExporterInfo(const String&) override { return 1004; }
  Result findExporterInfos(uint32_t&, uint32_t, uint32_t, const String&) override {
    return 1004;
  }
  Result deleteExporter(const String&) override { return 0; }
  vexo::nyx::IVideoMixer* getLocalVideoMixer(String) override { return nullptr; }

  // Answers every held creation with |result| on a thread of the fake's
  // own, as the SDK's thread does; joined by joinAnswers.
  void answerHeld(Result result) {
    // Taken out under the mutex and run without it, so a callback may call back into the fake, and
    // a creation made meanwhile waits for the next answer.
    std::vector<Held> answers;
    {
      std::lock_guard<std::mutex> lock(mutex);
      answers.swap(held);
    }
    std::lock_guard<std::mutex> lock(threadsMutex);
    threads.emplace_back([answers, result] {
      for (const Held& h : answers) {
        ExporterInfo info;
        info.exporterId = h.id;
        h.cb(result, info);
      }
    });
  }
  void joinAnswers() {
    // Swapped out first so that the joins run without threadsMutex; a callback that starts another
    // answer would otherwise block on it while its own thread is being joined.
    std::vector<std::thread> done;
    {
      std::lock_guard<std::mutex> lock(threadsMutex);
      done.swap(threads);
    }
    for (std::thread& t : done)
      t.join();
  }
  size_t heldCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return held.size();
  }
  // The callbacks of the held creations, for a test that runs them itself.
  std::vector<std::pair<std::string, CreateCallback>> takeHeld() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::pair<std::string, CreateCallback>> out;
    for (Held& h : held)
      out.emplace_back(h.id, std::move(h.cb));
    held.clear();
    return out;
  }

  // Refuses the next call of |op| with |result| (queued, in order).
  void refuse(const std::string& op, Result result) {
    std::lock_guard<std::mutex> lock(mutex);
    results[op].push_back(result);
  }
  // Empties the journal as it returns it, so each call yields just the entries since the last one.
  std::vector<std::string> takeCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  std::vector<VideoInfo> lastLayout() {
    std::lock_guard<std::mutex> lock(mutex);
    return layout;
  }

  bool answerOnThread = false;  // answer each creation at once, off-thread
  Result answerResult = 0;
  bool hasMixer = true;
  bool journalLayouts = true;
  int layouts = 0;

 private:
  struct Held {
    std::string id;
    CreateCallback cb;
  };
  // Size, reserved, bitrate and fps in that order: 646 by 484 with 0, 500 and 15 reads
  // 646x484,0,500,15.
  static std::string viewText(const ViewInfo& v) {
    return std::to_string(v.width) + "x" + std::to_string(v.height) + "," +
           std::to_string(v.reserved) + "," + std::to_string(v.bitrate) + "," +
           std::to_string(v.fps);
  }
  // The caller must hold mutex. Each queued result serves one call: with 1004 queued for
  // stopExporter, the first stop returns 1004 and the second 0.
  Result next(const std::string& op) {
    auto& q = results[op];
    if (q.empty())
      return 0;
    const Result r = q.front();
    q.pop_front();
    return r;
  }

  std::mutex mutex;
  std::vector<std::string> calls;
  std::map<std::string, std::deque<Result>> results;
  std::vector<VideoInfo> layout;
  std::vector<Held> held;
  int made = 0;
  FakeVideoMixer mixer{[this](const std::string& c) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(c);
  }};
  std::mutex threadsMutex;
  std::vector<std::thread> threads;
};

/*
 * Stands in for the KVF library in tests: it writes no media, notes the calls made on writers and
 * players, and returns 0 or a result the test asked for. While a RecordingKvf lives it is the
 * installed factory, so the library's create functions reach createWriter and createPlayer here.
 * The objects they return share one Shared block with the recorder, and their calls pass through
 * Shared::Record, which picks the result and appends to a single list. That list therefore holds
 * the order of calls across objects and threads.
 */
#include "mediacrate/testing/recording_kvf.h"

#include <map>
#include <mutex>

namespace mediacrate_testing {

// Held by shared_ptr from the recorder and from each writer and player, so an object destroyed
// after its recorder still has somewhere to record.
struct RecordingKvf::Shared {
  struct Failure {
    std::string call;
    int result;
    // Which call of that name fails, counted from 1; 0 fails each of them.
    int nth;
  };

  mutable std::mutex mutex;
  std::vector<KvfCall> calls;
  std::vector<Failure> failures;
  std::map<std::string, int> seen;  // calls made so far, by name
  // Successful creates so far, used as the next object's number; unlike live_writers it does not
  // go down on destroy.
  int writers = 0;
  int players = 0;
  int live_writers = 0;
  int live_players = 0;

  // Records the call and returns what it is to give.
  int Record(const std::string& call,
             int object,
             std::vector<std::string> args,
             std::string data = std::string()) {
    // Record takes the mutex itself and std::mutex is not recursive, so callers must not hold it
    // when they call.
    std::lock_guard<std::mutex> lock(mutex);
    const int n = ++seen[call];
    int result = 0;
    // The first matching entry wins, so an earlier failure for the same call hides a later one
    // until clearFailures().
    for (const Failure& f : failures) {
      if (f.call == call && (f.nth == 0 || f.nth == n)) {
        result = f.result;
        break;
      }
    }
    KvfCall c;
    c.call = call;
    c.object = object;
    c.args = std::move(args);
    c.data = std::move(data);
    // The caller's thread, which lets a test check where a call was made from.
    c.thread = std::this_thread::get_id();
    c.result = result;
    calls.push_back(std::move(c));
    return result;
  }
};

namespace {

std::string Flag(bool value) {
  return value ? "1" : "0";
}

class RecordingWriter : public IKvfWriter {
 public:
  RecordingWriter(std::shared_ptr<RecordingKvf::Shared> shared,
                  int index,
                  const std::string& name,
                  bool realtime)
      : shared_(std::move(shared)),
        index_(index),
        name_(name),
        realtime_(realtime) {}
  ~RecordingWriter() override {
    // Record must finish before the lock below is taken, or the destructor would block on its own
    // mutex.
    shared_->Record("writer.destroy", index_, {});
    std::lock_guard<std::mutex> lock(shared_->mutex);
    --shared_->live_writers;
  }

  int addMetaData(const std::string& key, const std::string& value) override {
    return shared_->Record("writer.addMetaData", index_, {key, value});
  }
  int addCommand(const std::string& command,
                 const std::string& payload) override {
    return shared_->Record("writer.addCommand", index_, {command, payload});
  }
  int addStream(const std::string& streamId,
                int type,
                const std::string& text) override {
    return shared_->Record("writer.addStream", index_,
                           {streamId, std::to_string(type), text});
  }
  int removeStream(const std::string& streamId) override {
    return shared_->Record("writer.removeStream", index_, {streamId});
  }
  int writeMedia(const std::string& streamId,
                 int kind,
                 const uint8_t* data,
                 uint32_t length,
                 const std::string& parm) override {
    // The bytes are copied, so the caller may reuse its buffer at once. With null data the copy is
    // empty, while the recorded length is still the one passed in.
    return shared_->Record(
        "writer.writeMedia", index_,
        {streamId, std::to_string(kind), std::to_string(length), parm},
        data ? std::string(reinterpret_cast<const char*>(data), length)
             : std::string());
  }
  int flush() override { return shared_->Record("writer.flush", index_, {}); }
  // These getters leave no entry in the call list, so code that polls them does not disturb the
  // order a test compares.
  int64_t bytesWritten() const override { return 0; }
  int64_t durationMs() const override { return 0; }
  std::string fileName() const override { return name_; }
  bool isRealTime() const override { return realtime_; }

 private:
  const std::shared_ptr<RecordingKvf::Shared> shared_;
  const int index_;
  const std::string name_;
  const bool realtime_;
};

class RecordingPlayer : public IKvf2Player {
 public:
  RecordingPlayer(std::shared_ptr<RecordingKvf::Shared> shared, int index)
      : shared_(std::move(shared)), index_(index) {}
  ~RecordingPlayer() override {
    shared_->Record("player.destroy", index_, {});
    std::lock_guard<std::mutex> lock(shared_->mutex);
    --shared_->live_players;
  }

  int setDestFile(const std::string& fileName) override {
    return shared_->Record("player.setDestFile", index_, {fileName});
  }
  int setDestUrl(const std::string& url) override {
    return shared_->Record("player.setDestUrl", index_, {url});
  }
  int start(ProgressCallback progress, int intervalMs) override {
    // The callback is neither kept nor run; only whether one was given is recorded, as "1" or "0".
    const int rv =
        shared_->Record("player.start", index_,
                        {Flag(static_cast<bool>(progress)),
                         std::to_string(intervalMs)});
    // mutex_ guards only state_, so state() can be read from another thread without waiting on the
    // shared list.
    std::lock_guard<std::mutex> lock(mutex_);
    if (rv == 0)
      state_ = kRunning;
    return rv;
  }
  int stop() override {
    const int rv = shared_->Record("player.stop", index_, {});
    std::lock_guard<std::mutex> lock(mutex_);
    // A player that was not started stays kIdle after stop(). A running one becomes kDone whatever
    // result was injected for the stop.
    if (state_ == kRunning)
      state_ = kDone;
    return rv;
  }
  State state() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }

 private:
  const std::shared_ptr<RecordingKvf::Shared> shared_;
  const int index_;
  mutable std::mutex mutex_;
  State state_ = kIdle;
};

}  // namespace

// The factory that was installed before is kept and put back by the destructor, so nested
// recorders must be destroyed in reverse order of creation.
RecordingKvf::RecordingKvf() : shared_(std::make_shared<Shared>()) {
  previous_ = InstallKvfFactory(this);
}

RecordingKvf::~RecordingKvf() {
  InstallKvfFactory(previous_);
}

// Applies to calls made from now on. The count behind nth also includes calls made before this
// one, unless clear() has reset it.
void RecordingKvf::failCall(const std::string& call, int result, int nth) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->failures.push_back(Shared::Failure{call, result, nth});
}

void RecordingKvf::clearFailures() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->failures.clear();
}

// Returns a copy taken under the lock, so a test can walk it while other threads go on recording.
std::vector<KvfCall> RecordingKvf::calls() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->calls;
}

// Without media the list stays the same however many frames another thread happened to write in
// between.
std::vector<std::string> RecordingKvf::callNames(bool withMedia) const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  std::vector<std::string> names;
  for (const KvfCall& c : shared_->calls) {
    if (withMedia || c.call != "writer.writeMedia")
      names.push_back(c.call);
  }
  return names;
}

std::vector<KvfCall> RecordingKvf::callsOf(const std::string& call) const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  std::vector<KvfCall> out;
  for (const KvfCall& c : shared_->calls) {
    if (c.call == call)
      out.push_back(c);
  }
  return out;
}

int RecordingKvf::count(const std::string& call) const {
  // No lock here: callsOf() takes it, and taking it twice would deadlock.
  return static_cast<int>(callsOf(call).size());
}

int RecordingKvf::liveWriters() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->live_writers;
}

int RecordingKvf::livePlayers() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->live_players;
}

// Resetting seen makes nth count from 1 again. Injected failures, live counts and object numbers
// are kept.
void RecordingKvf::clear() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->calls.clear();
  shared_->seen.clear();
}

IKvfWriter* RecordingKvf::createWriter(const std::string& name,
                                       bool realtime) {
  // The number is only claimed once the create succeeds. For creates that succeed, fail and
  // succeed, the recorded objects are 0, 1 and 1.
  int index;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    index = shared_->writers;
  }
  // An injected failure returns before either counter moves, so a failed create is recorded but
  // does not count as live.
  if (shared_->Record("writer.create", index, {name, Flag(realtime)}) != 0)
    return nullptr;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  ++shared_->writers;
  ++shared_->live_writers;
  // The caller owns the returned object; its destructor lowers live_writers again.
  return new RecordingWriter(shared_, index, name, realtime);
}

IKvf2Player* RecordingKvf::createPlayer(const std::string& name,
                                        bool realtime) {
  // Players are numbered apart from writers, so the first of each is object 0 and the call name is
  // needed to tell them apart.
  int index;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    index = shared_->players;
  }
  if (shared_->Record("player.create", index, {name, Flag(realtime)}) != 0)
    return nullptr;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  ++shared_->players;
  ++shared_->live_players;
  return new RecordingPlayer(shared_, index);
}

}  // namespace mediacrate_testing

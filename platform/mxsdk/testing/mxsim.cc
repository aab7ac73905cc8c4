/*
 * Plays the part of the library's network side in tests: a backend that journals each call, gives
 * it a preset result and key, and runs scripted answers on one callback thread. Use installs the
 * backend, Reset and the setters prepare the shared State, Handle consumes it call by call, and
 * Returned releases the answers that had to wait for their call to end. State has one lock and the
 * callback thread another. No answer is posted or waited for with the State lock held, so an
 * answer may itself call the library or the setters.
 */
#include "mxsdk/testing/mxsim.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "mxsdk/mx_library.h"

namespace mxsim {
namespace {

// The thread the simulation's answers run on, like a library's own
// network thread.
class CallbackThread {
 public:
  CallbackThread() : thread_([this] { Run(); }) {}
  // Tasks already queued still run: Run leaves its loop only when stop_ is set and the queue is
  // empty.
  ~CallbackThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Runs |task|; returns a flag that turns true once it finished.
  std::shared_ptr<bool> Post(std::function<void()> task) {
    // The flag is shared with the queue entry, so it outlives a waiter that gave up. It is read
    // and written under mutex_.
    auto done = std::make_shared<bool>(false);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({std::move(task), done});
    }
    wake_.notify_all();
    return done;
  }

  // Returns false when the time ran out first; the task is not cancelled and finishes later.
  bool WaitFor(const std::shared_ptr<bool>& done, int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return *done; });
  }

  void WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough, as the last task leaves the queue before it runs. A task must
    // not call this, since it would wait for its own end.
    idle_.wait(lock, [&] { return queue_.empty() && !running_; });
  }

 private:
  struct Task {
    std::function<void()> run;
    std::shared_ptr<bool> done;
  };

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty() && stop_)
        return;
      Task task = std::move(queue_.front());
      queue_.pop_front();
      running_ = true;
      // The task runs unlocked, so it can post further tasks and other threads can queue theirs
      // meanwhile.
      lock.unlock();
      task.run();
      lock.lock();
      running_ = false;
      *task.done = true;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Task> queue_;
  bool running_ = false;
  bool stop_ = false;
  // Declared last because the thread starts in the constructor and Run uses the members above at
  // once.
  std::thread thread_;
};

struct KeySetting {
  KeyMode mode = KeyMode::kCounter;
  uint32_t value = 0;
};

struct State {
  std::mutex mutex;
  std::vector<Row> journal;
  std::map<std::string, int> results;
  std::map<std::string, KeySetting> keys;
  std::map<std::string, Answer> scripts;
  std::string messageId;
  bool messageIdSet = false;
  uint32_t counter = 0;
  bool beforeReturn = false;
  int holdMs = 100;
  bool unterminated = false;
  // Answers held until their call returned, per calling thread.
  std::map<std::thread::id, std::vector<std::function<void()>>> held;
};

State& S() {
  // Never deleted, so threads still running at process exit find the state intact.
  static State* state = new State();
  return *state;
}

CallbackThread& Callbacks() {
  static CallbackThread thread;
  return thread;
}

class SimBackend : public mxsdk::Backend {
 public:
  int Initialize() override { return 0; }
  void Uninitialize() override {}

  int Handle(mxsdk::Call& call, uint32_t* key) override {
    State& s = S();
    Row row;
    Answer answer;
    bool beforeReturn = false;
    int holdMs = 0;
    {
      // Result, key, message id and journal row are settled under one lock, so concurrent calls
      // get distinct counter keys and their rows stand in counter order.
      std::lock_guard<std::mutex> lock(s.mutex);
      row.function = call.function;
      row.keyed = call.keyed;
      row.keyPointerNull = call.key == nullptr;
      auto r = s.results.find(call.function);
      row.result = r == s.results.end() ? 0 : r->second;
      if (call.keyed) {
        // A function without a setting gets the default one here, which is the shared counter.
        KeySetting setting = s.keys[call.function];
        switch (setting.mode) {
          case KeyMode::kCounter:
            // Only keyed calls in this mode advance the counter: two such calls to different
            // functions get 1 and 2, and an unkeyed call between them keeps key 0.
            row.key = ++s.counter;
            break;
          case KeyMode::kFixed:
            row.key = setting.value;
            break;
          case KeyMode::kUnwritten:
            row.key = 0;
            break;
        }
      }
      row.args = call.args;
      if (call.msgIdOut) {
        // The separate flag lets a test set an empty id. Without a set id, a call with key 3
        // writes "m3".
        const std::string id =
            s.messageIdSet ? s.messageId : "m" + std::to_string(row.key);
        mxsdk::WriteField(call.msgIdOut, MXSDK_MSGID_BUFFER, id);
      }
      // The row is journaled before any answer is started, so the answer can already find it
      // there.
      s.journal.push_back(row);
      auto script = s.scripts.find(call.function);
      if (script != s.scripts.end())
        answer = script->second;
      beforeReturn = s.beforeReturn;
      holdMs = s.holdMs;
    }
    *key = row.key;
    if (!answer)
      return row.result;
    // The answer and the row are copied, so a later Script or Reset does not change what this
    // call's answer sees. The answer runs whatever result was set.
    auto task = [answer, row] { answer(row); };
    if (beforeReturn) {
      auto done = Callbacks().Post(task);
      // The wait is bounded because the answer may need a lock that the caller holds; after holdMs
      // the call returns and the answer goes on.
      Callbacks().WaitFor(done, holdMs);
    } else {
      std::lock_guard<std::mutex> lock(s.mutex);
      // Filed under the calling thread, so that Returned on another thread does not release it
      // early.
      s.held[std::this_thread::get_id()].push_back(task);
    }
    return row.result;
  }

  void Returned() override {
    State& s = S();
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      auto it = s.held.find(std::this_thread::get_id());
      if (it == s.held.end())
        return;
      // The answers are taken out under the lock and posted after it is released, in the order
      // they were held.
      tasks.swap(it->second);
      s.held.erase(it);
    }
    for (auto& task : tasks)
      Callbacks().Post(std::move(task));
  }
};

std::unique_ptr<mxsdk::Backend> MakeSim() {
  return std::make_unique<SimBackend>();
}

}  // namespace

void Use() {
  mxsdk::SetBackendFactory(&MakeSim);
}

int SignIn(const std::string& user, const std::string& token) {
  Use();
  // Reset drops results set earlier, so a test that wants a failing login cannot prepare it before
  // SignIn.
  Reset();
  if (int result = MXSDK_Initialize())
    return result;
  char userText[MXSDK_LOGIN_TEXT] = "";
  char tokenText[MXSDK_LOGIN_TEXT] = "";
  char empty[MXSDK_LOGIN_TEXT] = "";
  char app[MXSDK_LOGIN_TEXT] = "app-1";
  // The buffers start zeroed and the copy stops one byte short, so a text that is too long is cut
  // but still terminated.
  std::strncpy(userText, user.c_str(), sizeof userText - 1);
  std::strncpy(tokenText, token.c_str(), sizeof tokenText - 1);
  MXLoginInfo login = {1, userText, empty, app, tokenText, empty, empty};
  return Login(&login);
}

void Reset() {
  // Done before the lock is taken, since a running answer may need that lock to finish.
  Callbacks().WaitIdle();
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.journal.clear();
  s.results.clear();
  s.keys.clear();
  s.scripts.clear();
  s.messageId.clear();
  s.messageIdSet = false;
  s.counter = 0;
  s.beforeReturn = false;
  s.holdMs = 100;
  s.unterminated = false;
  // Answers still held for a call that has not returned are dropped, not run.
  s.held.clear();
}

std::vector<Row> Journal() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().journal;
}

std::vector<Row> JournalOf(const std::string& function) {
  std::vector<Row> rows;
  std::lock_guard<std::mutex> lock(S().mutex);
  for (const Row& row : S().journal) {
    if (row.function == function)
      rows.push_back(row);
  }
  return rows;
}

void SetResult(const std::string& function, int result) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().results[function] = result;
}

void SetKeys(const std::string& function, KeyMode mode, uint32_t value) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().keys[function] = {mode, value};
}

void SetMessageId(const std::string& id) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().messageId = id;
  S().messageIdSet = true;
}

void Script(const std::string& function, Answer answer) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().scripts[function] = std::move(answer);
}

void SetAnswerBeforeReturn(bool on, int holdMs) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().beforeReturn = on;
  S().holdMs = holdMs;
}

void WaitIdle() {
  Callbacks().WaitIdle();
}

void FireFromThreads(int threads, const std::function<void(int)>& fire) {
  std::mutex mutex;
  std::condition_variable go;
  int ready = 0;
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    // Each thread counts itself in and then waits until the count reaches the total, so no fire
    // starts before all threads are up. The index is captured by value because the loop changes
    // it.
    pool.emplace_back([&, i] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        ++ready;
        go.notify_all();
        go.wait(lock, [&] { return ready == threads; });
      }
      fire(i);
    });
  }
  // Joining here also keeps the locals that the threads refer to alive until they are done.
  for (auto& t : pool)
    t.join();
}

const ConferenceCallbackTable* ConferenceTable() {
  return mxsdk::Library::Get().tables().conference;
}
Settings LastSettings() {
  const mxsdk::Library& library = mxsdk::Library::Get();
  Settings s;
  s.traceLevel = library.traceLevel();
  s.traceFile = library.tracePathGiven();
  s.serverEnvType = library.serverEnvType();
  s.serverFile = library.serverFileGiven();
  return s;
}

const MXMessageCallBackTable* MessageTable() {
  return mxsdk::Library::Get().tables().message;
}
const MXGeneralCallBackTable* GeneralTable() {
  return mxsdk::Library::Get().tables().general;
}
const MXVoIPCallBackTable* VoipTable() {
  return mxsdk::Library::Get().tables().voip;
}

void SetUnterminatedFields(bool on) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().unterminated = on;
}

bool UnterminatedFields() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().unterminated;
}

void FillText(char* field, size_t size, const std::string& text) {
  // An empty text is written normally even in unterminated mode, as there is nothing to repeat and
  // the modulo below would divide by zero.
  if (!UnterminatedFields() || text.empty()) {
    mxsdk::WriteField(field, size, text);
    return;
  }
  // "abc" in a field of 8 bytes becomes "abcabcab".
  for (size_t i = 0; i < size; ++i)
    field[i] = text[i % text.size()];
}

}  // namespace mxsim

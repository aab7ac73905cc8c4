#pragma once

// Serialises the media operations of one room. A stream session wraps each
// publish, unpublish, subscribe, unsubscribe or recovery in a media task and
// admits it here; admission merges it with the waiting and running tasks of
// the same medium (a newer request replaces the waiting ones, a repeat of
// what runs is dropped, a fresh one must pass the stream resources). Between
// start and stop the tasks come back one at a time on the SDK worker thread
// through SignalDoTask; one that waited past its deadline comes back through
// SignalTaskTimeout; a waiting one that a later admission replaced or
// cancelled comes back through SignalTaskCleared, unless the engine made it
// for itself. The signals are emitted with no lock of the queue held, so
// their handlers may call any operation from any thread; every admitted
// task gets exactly one of the three, unless TakeAllTasks takes it or it is
// the engine's own and cleared.

#include <stdint.h>

#include <array>
#include <list>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "nyx/nyx_room.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/mediatask.h"
#include "src/nyxbase/peerconnection/streamresourcemanager.h"
#include "src/nyxbase/rtrefcount.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace rtcimp {

using MediaTaskList = std::list<rtcbase::scoped_refptr<MediaTask>>;

class StreamTaskManager : public rtc::MessageHandler,
                          public rtcbase::RefCountInterface {
 public:
  using TaskSignal = sigslot::signal1<rtcbase::scoped_refptr<MediaTask>>;

  // |room| may be null; neither is owned beyond the counted reference.
  static rtcbase::scoped_refptr<StreamTaskManager> Create(
      const rtcbase::scoped_refptr<StreamResourceManager>& resources,
      vexo::nyx::IRoom* room);

  // Tasks are handed out only between start and stop; waiting tasks stay
  // queued across a stop and nothing times out meanwhile.
  void start();
  void stop();

  // 0, or the refusal of CheckOptByResource (1021, 1015); 1008 for no task.
  int32_t AsyncDoTask(const rtcbase::scoped_refptr<MediaTask>& task,
                      bool allowRepeat,
                      bool toFront);
  int32_t CheckOptByResource(const rtcbase::scoped_refptr<MediaTask>& task);
  // Gives a waiting, else the running, subscription of |id| the level.
  bool HandleSubVideoQuality(const MediaId& id, int32_t level);
  // |operation|: "pub", "unpub", "sub" or "unsub".
  bool isTaskWaiting(const MediaId& id, const std::string& operation);
  bool isTaskOngoing(const MediaId& id, const std::string& operation);
  // Moves the waiting tasks, head first, into |out|.
  void TakeAllTasks(MediaTaskList& out);

  static rtcbase::scoped_refptr<MediaTask> CreateSubscribeReqTask(
      const MediaId& id,
      const std::string& request,
      int32_t timeoutMs);

  // One hand-out; on the SDK worker thread.
  void HandleOpt() { HandleOpt(false); }
  // The periodic check; on the SDK worker thread.
  void OnMessage(rtc::Message* msg) override;

  TaskSignal SignalDoTask;
  TaskSignal SignalTaskTimeout;
  // On the SDK worker thread, after the admission that cleared the task.
  TaskSignal SignalTaskCleared;

 protected:
  StreamTaskManager(const rtcbase::scoped_refptr<StreamResourceManager>& rm,
                    vexo::nyx::IRoom* room);
  ~StreamTaskManager() override;

 private:
  struct Held;

  // Waiting tasks of one medium by kind 0 to 6; [7]: any other kind.
  using KindCounts = std::array<int, 8>;
  struct MediaEntry {
    std::string user;
    std::string device;
    KindCounts counts;
    int total;
  };
  // By a hash of user and device id; a node stays where it is until the
  // last waiting task of its medium leaves, so queued tasks point at it.
  using WaitingIndex = std::unordered_multimap<size_t, MediaEntry>;
  struct Queued {
    rtcbase::scoped_refptr<MediaTask> task;
    WaitingIndex::iterator entry;
  };

  // All under taskLock_.
  bool IsCurrentTask(int32_t kind, const MediaId& id) const;
  bool IsTaskQueued(int32_t kind, const MediaId& id) const;
  bool IsTaskQueued(int32_t kind,
                    const MediaId& id,
                    const MediaEntry* entry) const;
  // The index entry of |id|'s waiting tasks (hashed to |hash|); end() when
  // none waits.
  WaitingIndex::iterator FindWaiting(const MediaId& id, size_t hash) const;
  // Moves the waiting tasks of |id| into |removed| (dropped when null).
  void RemoveQueuedTasks(const MediaId& id, MediaTaskList* removed);
  // |entry|: the task's medium's entry, or end() (then |hash| is its hash).
  void InsertTask(const rtcbase::scoped_refptr<MediaTask>& task,
                  bool toFront,
                  WaitingIndex::iterator entry,
                  size_t hash);
  // Takes |it| out of tasks_ and its count out of the index.
  std::list<Queued>::iterator EraseQueued(std::list<Queued>::iterator it);
  rtcbase::scoped_refptr<MediaTask> PopHead();

  // Replaces the pending check; stateLock_ held.
  void ScheduleCheck(int delayMs);
  void ScheduleHandOut();
  void RunScheduledHandOuts();
  // One hand-out; |owed|: one that an admission asked for, settled here.
  // False when none was owed. (Its log lines name the public hand-out.)
  bool HandleOpt(bool owed);
  void Note(const char* message, const MediaTask& task);
  void Report(const std::string& text, int32_t level);

  rtcbase::scoped_refptr<StreamResourceManager> resources_;
  // The waiting tasks, head first, each with its medium's index entry.
  std::list<Queued> tasks_;
  rtcbase::scoped_refptr<MediaTask> currentTask_;
  // True from taking a task until its SignalDoTask returned.
  bool running_ = false;
  rtc::CriticalSection taskLock_;
  rtc::CriticalSection stateLock_;
  rtc::Thread* thread_;
  bool started_ = false;
  vexo::nyx::IRoom* room_;

  // Under taskLock_: the index of tasks_ by medium, and the earliest
  // deadline among them (never later than the true one), so that
  // admissions and hand-outs need not walk the queue.
  mutable WaitingIndex waiting_;
  uint32_t earliestExpiry_ = 0;
  // Hand-outs owed to admissions, run by one posted call.
  int owedHandOuts_ = 0;
  // Under stateLock_: when the pending check is due (64-bit ms), -1 none.
  int64_t checkDue_ = -1;
};

}  // namespace rtcimp

/*
 * Admits media tasks from any thread, decides how each fits with those already waiting or running
 * for its medium, and emits them one by one on the worker. AsyncDoTask makes that decision under
 * taskLock_, links the task into both the queue and the per-medium index, and posts a hand-out;
 * OnMessage receives it and HandleOpt pops the head, emits it, then sweeps out tasks past their
 * deadline. A self-renewing check picks up whatever no posted hand-out covers. Where both locks
 * are needed, taskLock_ is taken before stateLock_. Signals are emitted after the locks are
 * released, from lists collected under them.
 */
#include "src/nyxbase/peerconnection/streamtaskmanager.h"

#include <string.h>

#include <memory>
#include <utility>

#include "nyx/nyx_room.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtcimp {

namespace {

// Separate ids let Clear(this, kCheckId) drop a pending check without touching posted hand-outs or
// the answers for cancelled tasks.
constexpr uint32_t kCheckId = 0;
constexpr uint32_t kHandOutId = 1;
constexpr uint32_t kCancelledId = 2;
constexpr int kBusyCheckMs = 100;
constexpr int kIdleCheckMs = 1000;

constexpr int32_t kOk = 0;
constexpr int32_t kIllegalArgument = 1008;
constexpr int32_t kWrongStatus = 1015;
constexpr int32_t kAlreadyDone = 1021;

constexpr char kAsyncDoTask[] = "rtcimp::StreamTaskManager::AsyncDoTask";
constexpr char kCheckOpt[] = "rtcimp::StreamTaskManager::CheckOptByResource";
constexpr char kSubQuality[] =
    "rtcimp::StreamTaskManager::HandleSubVideoQuality";

const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The signed difference keeps the test right when the 32-bit clock wraps: with deadline 0xFFFFFFFB
// and now 5 the difference is 10, so it has expired. Equal times count as expired. It holds while
// the two are less than 2^31 ms apart, about 24 days.
bool Expired(uint32_t now, uint32_t deadline) {
  return static_cast<int32_t>(now - deadline) >= 0;
}

// Different media may share a hash, so a match is only a candidate until FindWaiting has compared
// both strings.
size_t MediaHash(const std::string& user, const std::string& device) {
  const size_t h = std::hash<std::string>()(user);
  return h ^ (std::hash<std::string>()(device) + 0x9e3779b97f4a7c15ull +
              (h << 6) + (h >> 2));
}

// Kinds 0 to 6 have a slot each and all others share the last: 3 gives 3, while 9 and -1 both give
// 7. Insertion and removal must use the same mapping or the counts drift.
int KindSlot(int32_t kind) {
  return kind >= 0 && kind < 7 ? kind : 7;
}

}  // namespace

// Every message posted to the worker holds the queue: the last reference
// may go on any thread, and the worker never meets a queue that is gone.
struct StreamTaskManager::Held : public rtc::MessageData {
  explicit Held(StreamTaskManager* queue) : self(queue) {}
  rtcbase::scoped_refptr<StreamTaskManager> self;
  // Filled only for a kCancelledId message; checks and hand-outs leave it empty.
  MediaTaskList cancelled;
};

rtcbase::scoped_refptr<StreamTaskManager> StreamTaskManager::Create(
    const rtcbase::scoped_refptr<StreamResourceManager>& resources,
    vexo::nyx::IRoom* room) {
  return new rtcbase::RefCountedObject<StreamTaskManager>(resources, room);
}

StreamTaskManager::StreamTaskManager(
    const rtcbase::scoped_refptr<StreamResourceManager>& rm,
    vexo::nyx::IRoom* room)
    : resources_(rm),
      thread_(GetSdkThread()),
      room_(room) {
  RTLOG(LS_INFO) << "rtcimp::StreamTaskManager::StreamTaskManager: "
                 << " this=" << this;
}

StreamTaskManager::~StreamTaskManager() {
  RTLOG(LS_INFO) << "rtcimp::StreamTaskManager::~StreamTaskManager: "
                 << " this=" << this;
  // Nothing waits on the worker: what is posted for the queue holds it, so
  // none of it is pending or running once the last reference goes.
}

// Tasks may have stayed queued across a stop, so a non-empty queue gets the short delay. Both
// locks are needed, as tasks_ belongs to one and started_ to the other.
void StreamTaskManager::start() {
  LOG_T_F(LS_INFO);
  rtc::CritScope tasks(&taskLock_);
  rtc::CritScope state(&stateLock_);
  started_ = true;
  ScheduleCheck(tasks_.empty() ? kIdleCheckMs : kBusyCheckMs);
}

// Removes only the pending check. A hand-out already posted still arrives, but HandleOpt sees
// started_ false and leaves the queue as it is. A handler that is already running is not waited
// for.
void StreamTaskManager::stop() {
  LOG_T_F(LS_INFO);
  rtc::CritScope state(&stateLock_);
  started_ = false;
  thread_->Clear(this, kCheckId);
  checkDue_ = -1;
}

// Keeps at most one check pending. Asked at 5000 ms for a delay of 100, it is due at 5100; a
// second call in the same millisecond changes nothing, while one at 5003 replaces it with 5103.
// Clear also deletes the old message's Held and with it that reference to the queue.
void StreamTaskManager::ScheduleCheck(int delayMs) {
  const int64_t due = static_cast<int64_t>(rtc::TimeMicros() / 1000u) + delayMs;
  // A burst of hand-outs asks for the same check again and again.
  if (due == checkDue_)
    return;
  thread_->Clear(this, kCheckId);
  thread_->PostDelayed(delayMs, this, kCheckId, new Held(this));
  checkDue_ = due;
}

// Needs taskLock_. Only the step from 0 to 1 posts a message; later admissions just raise the
// count. Three admissions before the worker gets there make one message, whose loop settles all
// three and ends on the fourth call.
void StreamTaskManager::ScheduleHandOut() {
  if (owedHandOuts_++ == 0)
    thread_->Post(this, kHandOutId, new Held(this));
}

void StreamTaskManager::RunScheduledHandOuts() {
  while (HandleOpt(true)) {
  }
}

// Serves all three message ids; whatever is neither a hand-out nor a list of cancelled tasks is
// the periodic check. The lock scopes below are declared after held and so end before it, which
// matters because held may delete the queue together with its locks.
void StreamTaskManager::OnMessage(rtc::Message* msg) {
  // Goes last, and may take the queue with it.
  std::unique_ptr<rtc::MessageData> held(msg->pdata);
  msg->pdata = nullptr;
  if (msg->message_id == kHandOutId) {
    RunScheduledHandOuts();
    return;
  }
  if (msg->message_id == kCancelledId) {
    for (const auto& t : static_cast<Held*>(held.get())->cancelled)
      SignalTaskCleared(t);
    return;
  }
  {
    // This check has been delivered, so none is recorded as pending any more.
    rtc::CritScope state(&stateLock_);
    checkDue_ = -1;
  }
  bool hand_out;
  {
    rtc::CritScope lock(&taskLock_);
    hand_out = !tasks_.empty() && !running_;
  }
  // With a task running, HandleOpt would only log and return, so it is not called. The check
  // renews itself below either way.
  if (hand_out)
    HandleOpt();
  rtc::CritScope tasks(&taskLock_);
  rtc::CritScope state(&stateLock_);
  // Stopped, the chain ends here: start begins a new one.
  if (started_)
    ScheduleCheck(tasks_.empty() ? kIdleCheckMs : kBusyCheckMs);
}

// Works in three steps: take the head under the locks, emit it without them, then lock again to
// mark it done and collect expired tasks. It returns true even when it hands out nothing because
// the queue is stopped or busy; only an owed call with nothing owed gives false, which ends the
// loop in RunScheduledHandOuts.
bool StreamTaskManager::HandleOpt(bool owed) {
  // A handler may drop the last other reference to the queue.
  rtcbase::scoped_refptr<StreamTaskManager> self(this);
  rtcbase::scoped_refptr<MediaTask> task;
  {
    rtc::CritScope lock(&taskLock_);
    if (owed) {
      if (owedHandOuts_ == 0)
        return false;
      // Settled before the tests below, so a refused hand-out is used up too. Otherwise the loop
      // would spin for as long as the queue is stopped. The tasks stay queued for a later check.
      --owedHandOuts_;
    }
    if (running_) {
      LOG_T_F(LS_WARNING)
          << "Handle some media operate but another hasn't done completed.";
      return true;
    }
    // Taken under both locks: a stop from here on comes after this
    // hand-out, which goes ahead.
    rtc::CritScope state(&stateLock_);
    if (!started_) {
      LOG_T_F(LS_WARNING) << "operator not start.";
      return true;
    }
    if (!tasks_.empty()) {
      // The head is taken without a look at its deadline; only tasks still queued after the
      // hand-out can time out. currentTask_ keeps it visible to admissions and to isTaskOngoing
      // once it has left the index.
      task = PopHead();
      currentTask_ = task;
      running_ = true;
    }
  }

  if (task)
    SignalDoTask(task);

  MediaTaskList expired;
  {
    rtc::CritScope lock(&taskLock_);
    if (task) {
      currentTask_ = nullptr;
      running_ = false;
    }
    const uint32_t now = rtc::Time();
    // earliestExpiry_ is a lower bound, so while it lies ahead nothing can be due and the walk is
    // skipped. A bound left too early by a removed task costs one walk, which then sets it right.
    if (!tasks_.empty() && Expired(now, earliestExpiry_)) {
      bool first = true;
      for (auto it = tasks_.begin(); it != tasks_.end();) {
        if (it->task->isTimeout()) {
          expired.push_back(it->task);
          it = EraseQueued(it);
          continue;
        }
        // The first survivor replaces the old bound unconditionally, as a comparison alone could
        // never move it later. With 1000 as the old bound and survivors at 3000 and 2500, it
        // becomes 3000 and then 2500.
        if (first || static_cast<int32_t>(it->task->expireTime -
                                          earliestExpiry_) < 0) {
          earliestExpiry_ = it->task->expireTime;
          first = false;
        }
        ++it;
      }
    }
    if (!tasks_.empty()) {
      rtc::CritScope state(&stateLock_);
      // Asked again because a stop may have come while the handler ran, and a stopped queue must
      // not start a new check.
      if (started_)
        ScheduleCheck(kBusyCheckMs);
    }
  }
  for (const auto& t : expired)
    SignalTaskTimeout(t);
  return true;
}

// Sorts the request by whether the same or the opposite kind is running or waiting for its medium.
// Apart from a missing task, only the first branch can return an error; the others return 0 even
// when they drop the request.
int32_t StreamTaskManager::AsyncDoTask(
    const rtcbase::scoped_refptr<MediaTask>& task,
    bool allowRepeat,
    bool toFront) {
  if (!task) {
    RTLOG(LS_ERROR) << kAsyncDoTask << ": no task this=" << this;
    return kIllegalArgument;
  }
  const int32_t kind = task->optType;
  const int32_t opposite = oppositeMediaOptType(kind);
  const MediaId& id = task->mediaId;
  MediaTaskList cancelled;
  int32_t rv = kOk;
  {
    // The whole decision under one lock, so that two admissions of one
    // medium from different threads cannot both pass the same test.
    rtc::CritScope lock(&taskLock_);
    const size_t hash = MediaHash(id.userId, id.deviceId);
    WaitingIndex::iterator entry = FindWaiting(id, hash);
    // Points into the index, and RemoveQueuedTasks may erase what it points to. The flags below
    // are therefore computed before anything is removed, and entry is looked up again before the
    // insertion.
    const MediaEntry* waiting =
        entry == waiting_.end() ? nullptr : &entry->second;
    const bool running_t = IsCurrentTask(kind, id);
    const bool running_o = IsCurrentTask(opposite, id);
    const bool queued_t = IsTaskQueued(kind, id, waiting);
    const bool queued_o = IsTaskQueued(opposite, id, waiting);
    const bool medium_queued = waiting != nullptr;
    bool insert = true;
    // Only a request with no related task ahead of it is tested against the resources, since they
    // do not yet show the effect of tasks still to be done.
    if (!running_t && !running_o && !queued_t && !queued_o) {
      Note("Do task as normal, task: ", *task);
      rv = CheckOptByResource(task);
      if (rv != kOk) {
        RTLOG(LS_ERROR) << BaseName(__FILE__) << ":" << __LINE__ << ", "
                        << kAsyncDoTask << " Failed: "
                        << "(RT_FAILED(rv))";
        // Nothing has been queued or removed at this point, so the code returned is the refused
        // request's only answer.
        return rv;
      }
    } else if (medium_queued && !running_t && !running_o) {
      // Nothing related runs, so the latest request wins: with a pub and then an unpub admitted,
      // the pub is removed and only the unpub waits.
      Note("pub wait -> (...) -> pub insert, insert it after clear the "
           "others.task:",
           *task);
      RemoveQueuedTasks(id, &cancelled);
    } else if (medium_queued && !queued_t && running_t) {
      // While a pub runs and an unpub waits, a new pub is appended behind them and all three are
      // done in turn. The same goes for sub.
      if (kind == MediaOptType_Pub) {
        Note("pubing -> unpub wait -> pub insert, all task will be done one "
             "by one.task:",
             *task);
      } else if (kind == MediaOptType_Sub) {
        Note("subing -> unsub wait -> sub insert, all task will be done one "
             "by one.task:",
             *task);
      } else {
        Note("unsubing -> sub wait -> unsub insert, clear all.task:", *task);
        RemoveQueuedTasks(id, &cancelled);
        // The running task already brings about what is asked for. The new request is dropped
        // without a signal of its own, while the waiting ones it cleared are still answered.
        insert = false;
      }
    } else if (medium_queued && queued_o && running_o) {
      Note("pubing -> unpub wait -> pub wait -> unpub insert, insert it after "
           "clear the others.task:",
           *task);
      // A pub runs, an unpub and a pub wait, and an unpub arrives: the waiting two cancel out,
      // leaving the running pub followed by the new unpub.
      RemoveQueuedTasks(id, &cancelled);
    } else if (!allowRepeat && running_t) {
      Note("pubing -> pub insert, clear all of the task. task:", *task);
      RemoveQueuedTasks(id, &cancelled);
      insert = false;
    } else if (running_o) {
      Note("pubing -> (...) -> unpub insert, insert it after clear the "
           "others, task:",
           *task);
      RemoveQueuedTasks(id, &cancelled);
    } else {
      // Reached only with allowRepeat set and the same kind running, with no opposite running: the
      // waiting tasks are cleared and the repeat is queued behind the running one.
      Note("task is error, task:", *task);
      RemoveQueuedTasks(id, &cancelled);
    }
    if (insert) {
      // What was removed may have taken the medium's entry with it.
      if (!cancelled.empty())
        entry = FindWaiting(id, hash);
      InsertTask(task, toFront, entry, hash);
      // While a task runs no hand-out is requested; HandleOpt finds the new task after the handler
      // returns and schedules a check in 100 ms.
      if (!running_)
        ScheduleHandOut();
    }
  }
  // Whoever asked for a request that this admission replaced or cancelled
  // still gets its one answer, on the worker like every other; the engine's
  // own requests need none.
  cancelled.remove_if(
      [](const rtcbase::scoped_refptr<MediaTask>& t) { return t->engineMade; });
  if (!cancelled.empty()) {
    Held* answers = new Held(this);
    answers->cancelled = std::move(cancelled);
    thread_->Post(this, kCancelledId, answers);
  }
  return rv;
}

// Tests only streams that the resources know as local or remote; a medium they do not know passes
// with 0, as does a kind without a case here.
int32_t StreamTaskManager::CheckOptByResource(
    const rtcbase::scoped_refptr<MediaTask>& task) {
  if (!task)
    return kIllegalArgument;
  int32_t rv = kOk;
  const MediaId& id = task->mediaId;
  // Records the refusal but does not leave the switch, so a later refusal overwrites the code: a
  // sub of a remote stream that is subscribed but not published logs both messages and returns
  // 1015.
  auto refuse = [&](const char* message, int32_t code) {
    RTLOG(LS_ERROR) << kCheckOpt << ": " << task->toString() << message
                    << " this=" << this;
    Report(std::string(kCheckOpt) + ":" + task->toString() + message, 3);
    rv = code;
  };
  switch (task->optType) {
    case MediaOptType_Pub:
      if (resources_->isLocalStream(id) && resources_->isPubedStream(id))
        refuse("Media is allready pubed.", kAlreadyDone);
      break;
    case MediaOptType_UnPub:
      if (resources_->isLocalStream(id) && !resources_->isPubedStream(id))
        refuse("Media is not pubed.", kAlreadyDone);
      break;
    case MediaOptType_Sub:
      if (resources_->isRemoteStream(id) && resources_->isSubedStream(id))
        refuse("Remote Media is allready subed.", kAlreadyDone);
      if (resources_->isRemoteStream(id) && !resources_->isPubedStream(id))
        refuse("Remote Media is not pubed. Can't sub a unpud media.",
               kWrongStatus);
      break;
    case MediaOptType_UnSub:
      if (resources_->isRemoteStream(id) && !resources_->isSubedStream(id))
        refuse("Remote Media is not subed. Can't unsub a unsubed media.",
               kAlreadyDone);
      break;
    default:
      break;
  }
  return rv;
}

// Changes the level inside the task object itself, under taskLock_. The first match from the head
// is taken and the running task is tried only if no waiting one matches; a level below 1 changes
// nothing.
bool StreamTaskManager::HandleSubVideoQuality(const MediaId& id,
                                              int32_t level) {
  if (level < 1)
    return false;
  RTLOG(LS_INFO) << kSubQuality << ": " << " 1" << " this=" << this;
  // Doubles as the found flag: it stays null until a task has taken the level.
  const char* prefix = nullptr;
  {
    rtc::CritScope lock(&taskLock_);
    for (const Queued& q : tasks_) {
      SubscribeCameraTask* sub = AsSubscribeCameraTask(q.task.get());
      if (sub && sub->mediaId == id) {
        sub->level = level;
        prefix = "mediaId=";
        break;
      }
    }
    RTLOG(LS_INFO) << kSubQuality << ": " << " 2" << " this=" << this;
    if (!prefix && running_) {
      SubscribeCameraTask* sub = AsSubscribeCameraTask(currentTask_.get());
      if (sub && !sub->hasEmptyMediaId() && sub->mediaId == id) {
        sub->level = level;
        prefix = "cur mediaId=";
      }
    }
  }
  if (!prefix) {
    RTLOG(LS_INFO) << kSubQuality << ": " << " 3" << " this=" << this;
    return false;
  }
  const std::string text = std::string(prefix) + id.deviceId +
                           ",quality=" + std::to_string(level);
  RTLOG(LS_INFO) << kSubQuality << ": " << text << " this=" << this;
  Report(std::string(kSubQuality) + ":" + text, 2);
  return true;
}

bool StreamTaskManager::isTaskWaiting(const MediaId& id,
                                      const std::string& operation) {
  const int32_t kind = toMediaOptType(operation);
  if (kind == MediaOptType_unknown)
    return false;
  rtc::CritScope lock(&taskLock_);
  return IsTaskQueued(kind, id);
}

bool StreamTaskManager::isTaskOngoing(const MediaId& id,
                                      const std::string& operation) {
  const int32_t kind = toMediaOptType(operation);
  if (kind == MediaOptType_unknown)
    return false;
  rtc::CritScope lock(&taskLock_);
  return IsCurrentTask(kind, id);
}

// The running task is not taken. Hand-outs still owed will find an empty queue, and the old
// earliestExpiry_ does no harm because the next insertion into an empty queue overwrites it.
void StreamTaskManager::TakeAllTasks(MediaTaskList& out) {
  rtc::CritScope lock(&taskLock_);
  out.clear();
  for (Queued& q : tasks_)
    out.push_back(std::move(q.task));
  tasks_.clear();
  waiting_.clear();
}

rtcbase::scoped_refptr<MediaTask> StreamTaskManager::CreateSubscribeReqTask(
    const MediaId& id,
    const std::string& request,
    int32_t timeoutMs) {
  LOG_F(LS_INFO) << "MediaId : " << toString(id);
  return new rtcbase::RefCountedObject<P2PSubscribeReqTask>(
      id, request, static_cast<uint32_t>(timeoutMs));
}

bool StreamTaskManager::IsCurrentTask(int32_t kind, const MediaId& id) const {
  return running_ && currentTask_ && currentTask_->optType == kind &&
         currentTask_->mediaId == id;
}

// Walks the entries that share the hash and compares the ids. waiting_ is mutable so that this
// const lookup can return the kind of iterator that Queued stores.
StreamTaskManager::WaitingIndex::iterator StreamTaskManager::FindWaiting(
    const MediaId& id,
    size_t hash) const {
  auto range = waiting_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.user == id.userId && it->second.device == id.deviceId)
      return it;
  }
  return waiting_.end();
}

bool StreamTaskManager::IsTaskQueued(int32_t kind, const MediaId& id) const {
  auto entry = FindWaiting(id, MediaHash(id.userId, id.deviceId));
  return IsTaskQueued(kind, id,
                      entry == waiting_.end() ? nullptr : &entry->second);
}

bool StreamTaskManager::IsTaskQueued(int32_t kind,
                                     const MediaId& id,
                                     const MediaEntry* entry) const {
  if (!entry)
    return false;
  if (kind >= 0 && kind < 7)
    return entry->counts[kind] > 0;
  // Slot 7 mixes several kinds, so its count can only rule a kind out: a 1 there may stand for
  // kind 9 when kind 7 was asked for, and the queue has to be searched.
  if (entry->counts[7] == 0)
    return false;
  for (const Queued& q : tasks_) {
    if (q.task->optType == kind && q.task->mediaId == id)
      return true;
  }
  return false;
}

// Copies the tasks out in queue order and stops after the last one of the medium. earliestExpiry_
// is left alone, which can only make it too early.
void StreamTaskManager::RemoveQueuedTasks(const MediaId& id,
                                          MediaTaskList* removed) {
  const WaitingIndex::iterator entry =
      FindWaiting(id, MediaHash(id.userId, id.deviceId));
  if (entry == waiting_.end())
    return;
  // The entry goes with the last of them, where the walk stops.
  int left = entry->second.total;
  for (auto it = tasks_.begin(); it != tasks_.end() && left > 0;) {
    if (it->entry == entry) {
      --left;
      if (removed)
        removed->push_back(it->task);
      it = EraseQueued(it);
    } else {
      ++it;
    }
  }
}

void StreamTaskManager::InsertTask(const rtcbase::scoped_refptr<MediaTask>& t,
                                   bool toFront,
                                   WaitingIndex::iterator entry,
                                   size_t hash) {
  // An empty queue takes the new deadline whatever the old bound was; otherwise the bound moves
  // only to an earlier one, again by signed difference.
  if (tasks_.empty() ||
      static_cast<int32_t>(t->expireTime - earliestExpiry_) < 0)
    earliestExpiry_ = t->expireTime;
  if (entry == waiting_.end()) {
    // A new entry starts at zero and is counted up right below. Under the lock, total equals the
    // number of queued tasks that point at the entry, and no entry stays at 0.
    entry = waiting_.emplace(
        hash, MediaEntry{t->mediaId.userId, t->mediaId.deviceId,
                         KindCounts{}, 0});
  }
  ++entry->second.counts[KindSlot(t->optType)];
  ++entry->second.total;
  if (toFront)
    tasks_.push_front(Queued{t, entry});
  else
    tasks_.push_back(Queued{t, entry});
}

// Updates the index first, while the task's kind can still be read, and returns the next position
// so that callers can erase while walking.
std::list<StreamTaskManager::Queued>::iterator StreamTaskManager::EraseQueued(
    std::list<Queued>::iterator it) {
  const WaitingIndex::iterator entry = it->entry;
  --entry->second.counts[KindSlot(it->task->optType)];
  if (--entry->second.total == 0)
    waiting_.erase(entry);
  return tasks_.erase(it);
}

// The queue must not be empty. The count has to be lowered before the move, which leaves
// front.task without a task to read the kind from.
rtcbase::scoped_refptr<MediaTask> StreamTaskManager::PopHead() {
  Queued& front = tasks_.front();
  const WaitingIndex::iterator entry = front.entry;
  --entry->second.counts[KindSlot(front.task->optType)];
  if (--entry->second.total == 0)
    waiting_.erase(entry);
  // Moved out: the node goes without a count of its own.
  rtcbase::scoped_refptr<MediaTask> head = std::move(front.task);
  tasks_.pop_front();
  return head;
}

// Runs with taskLock_ held, so the room's createLogPduMsg is called inside the lock. The test of
// room_ here saves building the text when there is no room.
void StreamTaskManager::Note(const char* message, const MediaTask& task) {
  RTLOG(LS_INFO) << kAsyncDoTask << ": " << message << task.toString()
                 << " this=" << this;
  if (room_)
    Report(std::string(kAsyncDoTask) + ":" + message + task.toString(), 2);
}

void StreamTaskManager::Report(const std::string& text, int32_t level) {
  if (room_)
    room_->createLogPduMsg(text, level, 0);
}

}  // namespace rtcimp

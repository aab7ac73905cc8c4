#include "src/nyxbase/rtthread.h"

#include <stdio.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "webrtc/base/hostloopsocketserver.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/platform_thread.h"
#include "webrtc/base/thread.h"

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthreadimp.h"

// Log lines of this layer: the function's qualified name, ": ", the text.
#define RT_THREAD_LOG(function) RTLOG(LS_INFO) << function << ": "

namespace rtcbase {

namespace counters {
std::atomic<int> invoker(0);
std::atomic<int> combine(0);
std::atomic<int> msgdata(0);
}  // namespace counters

namespace {

// Guards the registry and the two thread slots. Recursive: attaching the
// main thread constructs an RtThread, which registers itself. Never
// destroyed, so that threads ending at exit can still use it.
std::recursive_mutex& LayerLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex();
  return *lock;
}

// Every RtThread alive, ordered by address.
std::map<RtThread*, RtThread*>& Registry() {
  static std::map<RtThread*, RtThread*>* registry =
      new std::map<RtThread*, RtThread*>();
  return *registry;
}

RtThread* g_main_thread = nullptr;
RtThread* g_sdk_thread = nullptr;

// The calls into engine threads that this thread is making now, innermost
// first: an adapter torn down on this thread does not wait for them.
thread_local RtThreadImp::Use* t_uses = nullptr;

}  // namespace

// Message types.

RtMessageHandler::~RtMessageHandler() {}

bool RtMessageHandler::IsObject(const void*) {
  return false;
}

RtMessageData::RtMessageData() {
  ++counters::msgdata;
}

RtMessageData::~RtMessageData() {
  --counters::msgdata;
}

RtCombineMessageData::RtCombineMessageData(RtMessageData* data,
                                           RtMessageHandler* handler)
    : data(data), handler(handler) {
  ++counters::combine;
}

RtCombineMessageData::~RtCombineMessageData() {
  --counters::combine;
  data = nullptr;
  handler = nullptr;
}

RtCombinePayload::RtCombinePayload(RtMessageData* data,
                                   RtMessageHandler* handler)
    : rtc::TypedMessageData<RtCombineMessageData*>(
          new RtCombineMessageData(data, handler)) {}

RtCombinePayload::~RtCombinePayload() {
  delete TakeData();
  delete combine();
}

RtMessageData* RtCombinePayload::TakeData() {
  RtMessageData* taken = combine()->data;
  combine()->data = nullptr;
  return taken;
}

RtMessage ToRtMessage(const rtc::Message& msg) {
  RtMessage result;
  RtCombinePayload* payload = static_cast<RtCombinePayload*>(msg.pdata);
  if (payload) {
    result.phandler = payload->combine()->handler;
    result.pdata = payload->TakeData();
  }
  result.message_id = msg.message_id;
  result.ts_sensitive = msg.ts_sensitive;
  return result;
}

void DispatchCombined(rtc::Message* msg) {
  // The wrapping goes after the handler ran; the handler owns the payload.
  std::unique_ptr<RtCombinePayload> payload(
      static_cast<RtCombinePayload*>(msg->pdata));
  RtMessage message = ToRtMessage(*msg);
  msg->pdata = nullptr;
  if (message.phandler)
    message.phandler->OnMessage(&message);
  else
    delete message.pdata;
}

bool IsCombinedFor(const rtc::Message& msg, const RtMessageHandler* handler) {
  const RtCombinePayload* payload =
      static_cast<const RtCombinePayload*>(msg.pdata);
  return payload != nullptr &&
         const_cast<RtCombinePayload*>(payload)->combine()->handler == handler;
}

// Adapter.

RtThreadImp::Use::Use(RtThreadImp* imp)
    : imp_(imp), thread_(nullptr), outer_(t_uses) {
  if (!imp_)
    return;
  rtc::CritScope cs(&imp_->crit_);
  thread_ = imp_->thread_.load();
  if (thread_)
    ++imp_->uses_;
  t_uses = this;
}

RtThreadImp::Use::~Use() {
  if (!imp_)
    return;
  t_uses = outer_;
  if (thread_) {
    rtc::CritScope cs(&imp_->crit_);
    --imp_->uses_;
  }
}

RtThreadImp::RtThreadImp(rtc::Thread* thread)
    // Stands for itself: clearing the invokes keyed by the adapter drops the
    // sends it carries.
    : rtc::MessageHandler(this), thread_(thread), owner_(nullptr), uses_(0) {
  if (thread)
    thread->SignalQueueDestroyed.connect(this, &RtThreadImp::OnQueueDestroyed);
}

RtThreadImp::~RtThreadImp() {
  rtc::Thread* thread = thread_.load();
  if (thread)
    thread->SignalQueueDestroyed.disconnect(this);
  thread = Detach();
  // Only a thread that runs a system thread of its own was made for this
  // adapter; adopted threads belong to whoever adopted them.
  if (thread && thread->IsOwned())
    delete thread;
}

void RtThreadImp::OnMessage(rtc::Message* msg) {
  DispatchCombined(msg);
}

rtc::Thread* RtThreadImp::Detach() {
  rtc::Thread* thread = nullptr;
  {
    rtc::CritScope cs(&crit_);
    thread = thread_.exchange(nullptr);
  }
  if (thread)
    WaitForUses(thread);
  return thread;
}

void RtThreadImp::WaitForUses(rtc::Thread* thread) {
  int own = 0;
  for (Use* use = t_uses; use; use = use->outer_) {
    if (use->imp_ == this && use->thread_)
      ++own;
  }
  while (true) {
    {
      rtc::CritScope cs(&crit_);
      if (uses_ <= own)
        return;
    }
    // A caller may be waiting in a send to the thread that goes away;
    // release it. The queue's own clearing is used: the thread may already
    // be half destroyed.
    thread->rtc::MessageQueue::Clear(this);
    // Or the call is a handler running there that sends back to us.
    if (rtc::Thread* current = rtc::ThreadManager::Instance()->CurrentThread())
      current->ReceiveSends();
    rtc::Thread::SleepMs(1);
  }
}

void RtThreadImp::Retire() {
  rtc::Thread* thread = thread_.load();
  if (thread) {
    // Nothing queued for the adapter may outlive the queue undelivered with
    // its data; waiting senders return.
    thread->rtc::MessageQueue::Clear(this);
    Detach();
  }
}

void RtThreadImp::OnQueueDestroyed() {
  Retire();
  if (owner_)
    owner_->OnDestroyedSignal();
}

// RtThread.

RtThread::RtThread(RtThreadImp* imp) : imp_(imp), runnable_(nullptr) {
  rtc::Thread* given = imp ? imp->thread() : nullptr;
  if (!imp_)
    imp_ = new RtThreadImp(new rtc::Thread());
  RT_THREAD_LOG("rtcbase::RtThread::RtThread")
      << "name:" << (given ? given->name() : std::string("none"))
      << ",rtc:" << static_cast<const void*>(given) << " this=" << this;
  imp_->set_owner(this);
  std::lock_guard<std::recursive_mutex> lock(LayerLock());
  Registry()[this] = this;
}

RtThread::~RtThread() {
  rtc::Thread* thread = rtcThread();
  RT_THREAD_LOG("rtcbase::RtThread::~RtThread")
      << "owned=" << ((thread && thread->IsOwned()) ? 1 : 0)
      << ",SignalDestroyed.empty:" << (SignalDestroyed.is_empty() ? 1 : 0)
      << " this=" << this;
  {
    // Out of the registry first, so that no other thread finds an object
    // that is being torn down.
    std::lock_guard<std::recursive_mutex> lock(LayerLock());
    Registry().erase(this);
  }
  SignalDestroyed.disconnect_all();
  delete imp_;
  imp_ = nullptr;
  delete runnable_;
  runnable_ = nullptr;
}

RtThread* RtThread::mainThread() {
  std::lock_guard<std::recursive_mutex> lock(LayerLock());
  if (g_main_thread)
    return g_main_thread;

  rtc::ThreadManager* manager = rtc::ThreadManager::Instance();
  rtc::Thread* thread = manager->WrapCurrentThread();
  if (!thread->SetName("mainthread", nullptr) && !thread->IsOwned()) {
    // An adopted thread counts as running, and a running thread keeps its
    // name; the adoption is undone for the renaming. Only this system thread
    // reads its own current-thread entry, so nobody sees the gap.
    thread->UnwrapCurrent();
    thread->SetName("mainthread", nullptr);
    thread->WrapCurrentWithThreadManager(manager, true);
  }
  g_main_thread = new RtThread(new RtThreadImp(thread));
  RT_THREAD_LOG("rtcbase::RtThread::mainThread")
      << "Attach current thread,used as main thread. mainThread="
      << g_main_thread << GetCurThreadIdStr();
  return g_main_thread;
}

RtThread* RtThread::sdkThread() {
  std::lock_guard<std::recursive_mutex> lock(LayerLock());
  if (g_sdk_thread)
    return g_sdk_thread;

  rtc::Thread* thread = new rtc::Thread();
  thread->SetName("sdk_worker_thread", nullptr);
  g_sdk_thread = new RtThread(new RtThreadImp(thread));
  g_sdk_thread->Start(nullptr);
  RT_THREAD_LOG("rtcbase::RtThread::sdkThread")
      << "Create sdk_worker_thread. sdkThread=" << g_sdk_thread;
  return g_sdk_thread;
}

void RtThread::setSdkThread(RtThread* thread) {
  std::lock_guard<std::recursive_mutex> lock(LayerLock());
  g_sdk_thread = thread;
}

RtThread* RtThread::wrapCurrentThread() {
  rtc::Thread* thread = rtc::ThreadManager::Instance()->WrapCurrentThread();
  std::lock_guard<std::recursive_mutex> lock(LayerLock());
  RtThread* main = mainThread();
  if (main->rtcThread() == thread)
    return main;
  for (const auto& entry : Registry()) {
    if (entry.first->rtcThread() == thread)
      return entry.first;
  }
  // Lives until UninitNyxBase.
  return new RtThread(new RtThreadImp(thread));
}

RtThread* RtThread::current() {
  return wrapCurrentThread();
}

void RtThread::unwrapCurrentThread() {
  rtc::ThreadManager* manager = rtc::ThreadManager::Instance();
  rtc::Thread* thread = manager->CurrentThread();
  // Passing through the queue's lock orders the thread's destruction after
  // everything other threads did in it so far (their sends still waiting
  // are released by the destruction).
  if (thread && !thread->IsOwned())
    thread->size();
  if (thread) {
    // Other threads may be posting to the thread right now: their calls
    // must end before its destruction starts, not inside it.
    std::vector<RtThreadImp*> adapters;
    {
      std::lock_guard<std::recursive_mutex> lock(LayerLock());
      for (const auto& entry : Registry()) {
        if (entry.first->rtcThread() == thread)
          adapters.push_back(entry.first->imp());
      }
    }
    for (RtThreadImp* adapter : adapters)
      adapter->Retire();
  }
  manager->UnwrapCurrentThread();
}

bool RtThread::sleepMs(int milliseconds) {
  return rtc::Thread::SleepMs(milliseconds);
}

rtc::Thread* RtThread::rtcThread() const {
  return imp_ ? imp_->thread() : nullptr;
}

const std::string& RtThread::name() const {
  static const std::string* const kEmpty = new std::string();
  rtc::Thread* thread = rtcThread();
  return thread ? thread->name() : *kEmpty;
}

bool RtThread::SetName(const std::string& name, const void*) {
  rtc::Thread* thread = rtcThread();
  return thread ? thread->SetName(name, nullptr) : false;
}

RtThread::Priority RtThread::priority() const {
  rtc::Thread* thread = rtcThread();
  return thread ? static_cast<Priority>(thread->priority()) : PRIORITY_NORMAL;
}

bool RtThread::SetPriority(Priority priority) {
  rtc::Thread* thread = rtcThread();
  return thread ? thread->SetPriority(priority) : false;
}

bool RtThread::Start(RtRunnable* runnable) {
  // A running thread may be running the current wrapper: it stays, and the
  // engine thread refuses the start below.
  if (runnable && !isRunning()) {
    delete runnable_;
    runnable_ = new RtRunnableInternal(runnable, this);
  }
  rtc::Thread* thread = rtcThread();
  return thread ? thread->Start(runnable_) : false;
}

void RtThread::Stop() {
  if (rtc::Thread* thread = rtcThread())
    thread->Stop();
}

bool RtThread::isRunning() const {
  rtc::Thread* thread = rtcThread();
  return thread ? thread->running() : false;
}

void RtThread::Run() {
  if (rtc::Thread* thread = rtcThread())
    thread->Run();
}

void RtThread::Send(RtMessageHandler* handler, int id, RtMessageData* data) {
  RtThreadImp::Use use(imp_);
  // A thread that is gone or quitting would never run the handler.
  if (!use || use.thread()->IsQuitting()) {
    delete data;
    return;
  }
  use.thread()->Send(imp_, static_cast<uint32_t>(id),
                     new RtCombinePayload(data, handler));
}

void RtThread::Post(RtMessageHandler* handler,
                    int id,
                    RtMessageData* data,
                    bool time_sensitive) {
  RtThreadImp::Use use(imp_);
  if (!use) {
    delete data;
    return;
  }
  use.thread()->Post(imp_, static_cast<uint32_t>(id),
                     new RtCombinePayload(data, handler), time_sensitive);
}

void RtThread::PostDelayed(int delay_ms,
                           RtMessageHandler* handler,
                           int id,
                           RtMessageData* data) {
  RtThreadImp::Use use(imp_);
  if (!use) {
    delete data;
    return;
  }
  use.thread()->PostDelayed(delay_ms, imp_, static_cast<uint32_t>(id),
                            new RtCombinePayload(data, handler));
}

void RtThread::Clear(RtMessageHandler* handler,
                     unsigned id,
                     std::list<RtMessage>* removed) {
  rtc::MessageList taken;
  {
    RtThreadImp::Use use(imp_);
    if (!use)
      return;
    // Every message of an RtThread travels under its adapter, so the target
    // handler is read from each payload, under the queue's lock.
    RtThreadImp* adapter = imp_;
    use.thread()->ClearIf(
        [adapter, handler, id](const rtc::Message& msg) {
          return msg.Removable(adapter, id) && msg.phandler == adapter &&
                 IsCombinedFor(msg, handler);
        },
        &taken);
  }
  // Payloads are freed outside the queue's lock: their destructors may post
  // or clear again.
  for (rtc::Message& msg : taken) {
    std::unique_ptr<RtCombinePayload> payload(
        static_cast<RtCombinePayload*>(msg.pdata));
    RtMessage message = ToRtMessage(msg);
    if (removed)
      removed->push_back(message);
    else
      delete message.pdata;
  }
}

void RtThread::ClearInvoke(const void* key) {
  RtThreadImp::Use use(imp_);
  if (use)
    use.thread()->ClearInvoke(const_cast<void*>(key));
}

bool RtThread::isCurrent() {
  rtc::Thread* thread = rtcThread();
  return thread != nullptr && current()->rtcThread() == thread;
}

int RtThread::hostLoopFd() const {
  rtc::HostLoopThread* loop = dynamic_cast<rtc::HostLoopThread*>(rtcThread());
  return loop ? loop->host_loop()->fd() : -1;
}

void RtThread::pumpHostLoop() {
  rtc::HostLoopThread* loop = dynamic_cast<rtc::HostLoopThread*>(rtcThread());
  if (loop)
    loop->host_loop()->Pump();
}

void RtThread::OnDestroyedSignal() {
  RT_THREAD_LOG("rtcbase::RtThread::OnDestroyedSignal") << " this=" << this;
  SignalDestroyed(this);
}

RtThreadImp* RtThread::imp() const {
  return imp_;
}

// Free functions.

bool InitNyxBase() {
  RT_THREAD_LOG("rtcbase::InitNyxBase");
  RtThread::mainThread();
  return true;
}

void UninitNyxBase() {
  RT_THREAD_LOG("rtcbase::UninitNyxBase") << "begin...";
  RtThread::unwrapCurrentThread();

  // Threads are deleted outside the lock: stopping one waits for its
  // system thread, which may still be using the layer.
  while (true) {
    RtThread* thread = nullptr;
    RtThread* main = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(LayerLock());
      if (Registry().empty())
        break;
      thread = Registry().begin()->first;
      Registry().erase(Registry().begin());
      main = g_main_thread;
    }
    if (thread != main)
      delete thread;
  }

  RtThread* main = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(LayerLock());
    Registry().clear();
    main = g_main_thread;
    g_main_thread = nullptr;
    g_sdk_thread = nullptr;
  }
  delete main;

  RT_THREAD_LOG("rtcbase::UninitNyxBase")
      << " end. invoker:" << counters::invoker.load()
      << ",combine:" << counters::combine.load()
      << ",msgdata:" << counters::msgdata.load()
      << ",rtcmsgdata:" << rtc::MessageData::LiveCount();
}

uint64_t GetCurThreadId() {
  return static_cast<uint64_t>(rtc::CurrentThreadId());
}

std::string GetCurThreadIdStr() {
  char buf[32];
  snprintf(buf, sizeof(buf), " [%llx] ",
           static_cast<unsigned long long>(GetCurThreadId()));
  return buf;
}

}  // namespace rtcbase

namespace rtcimp {

rtc::Thread* GetMainThread() {
  return rtcbase::RtThread::mainThread()->rtcThread();
}

rtc::Thread* GetSdkThread() {
  return rtcbase::RtThread::sdkThread()->rtcThread();
}

}  // namespace rtcimp

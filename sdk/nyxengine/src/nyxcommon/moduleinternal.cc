/*
 * Binds an object to its main, work and signal threads and undoes that binding from three sides:
 * uninitModule, the destructor and the destruction signal of a thread. initModule chooses the
 * threads, starts them, stores the pointers and then connects to the signals. The pointers are
 * atomics that are emptied by exchange or compare-exchange, while changes to the signal
 * connections are made under one lock shared by all modules. InitializeThread separately makes
 * threads that wait in two global slots until they are taken.
 */
#include "src/nyxcommon/moduleinternal.h"

#include <mutex>

#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

std::atomic<rtcbase::RtThread*> g_preset_work{nullptr};
std::atomic<rtcbase::RtThread*> g_preset_signal{nullptr};

// A thread's destruction signal is one list for every module bound to the
// thread, and the signal takes no lock of its own: the modules of rooms
// bound on different threads connect and disconnect under this one.
std::mutex& ThreadSignalLock() {
  // Never deleted, so a module destroyed during static destruction can still lock it.
  static std::mutex* const lock = new std::mutex();
  return *lock;
}

}  // namespace

ModuleInternal::ModuleInternal()
    : m_invoker(new rtcbase::RtAsyncInvoker()),
      m_mainThread(nullptr),
      m_workThread(nullptr),
      m_signalThread(nullptr),
      m_lock(new std::recursive_mutex()) {
  RTLOG(LS_VERBOSE) << "rtcimp::ModuleInternal::ModuleInternal";
}

ModuleInternal::~ModuleInternal() {
  for (std::atomic<rtcbase::RtThread*>* slot :
       {&m_mainThread, &m_workThread, &m_signalThread}) {
    rtcbase::RtThread* thread = slot->exchange(nullptr);
    if (!thread)
      continue;
    // Must come before the invoker is deleted below, since its address is what selects the work to
    // drop.
    thread->Clear(m_invoker);
    thread->ClearInvoke(m_invoker);
    std::lock_guard<std::mutex> lock(ThreadSignalLock());
    thread->SignalDestroyed.disconnect(this);
  }
  delete m_invoker;
  m_invoker = nullptr;
  delete m_lock;
  m_lock = nullptr;
  RTLOG(LS_VERBOSE) << "rtcimp::ModuleInternal::~ModuleInternal";
}

void ModuleInternal::initModule(rtcbase::RtThread* workThread,
                                rtcbase::RtThread* signalThread) {
  if (isModuleInited())
    return;
  rtcbase::RtThread* main = rtcbase::RtThread::mainThread();
  // A preset thread comes first, then the argument, then the main thread. With a preset A and an
  // argument B the work thread is A; with neither it is the main thread.
  rtcbase::RtThread* work =
      m_presetWorkThread ? m_presetWorkThread : workThread;
  rtcbase::RtThread* signal =
      m_presetSignalThread ? m_presetSignalThread : signalThread;
  if (!work)
    work = main;
  if (!signal)
    signal = main;
  if (signal != main && !signal->isRunning())
    signal->Start();
  // When both roles share one thread, the start above has been made already and this check keeps
  // it from being started twice.
  if (work != main && !work->isRunning())
    work->Start();

  // Stored before connecting: otherwise a destruction notice could come while there was no pointer
  // to clear yet.
  m_mainThread = main;
  m_workThread = work;
  m_signalThread = signal;
  std::lock_guard<std::mutex> lock(ThreadSignalLock());
  main->SignalDestroyed.connect(this, &ModuleInternal::OnThreadDestroyedSignal);
  // One connection for each distinct thread, so a thread that holds several roles gives one
  // notice. With work and signal both on A, only main and A are connected.
  if (work != main)
    work->SignalDestroyed.connect(this,
                                  &ModuleInternal::OnThreadDestroyedSignal);
  if (signal != main && signal != work)
    signal->SignalDestroyed.connect(this,
                                    &ModuleInternal::OnThreadDestroyedSignal);
  RTLOG(LS_VERBOSE) << "sdk threads: mainThread=" << main
                    << ",workThread=" << work << ",signalThread=" << signal;
}

void ModuleInternal::uninitModule() {
  RTLOG(LS_VERBOSE) << "rtcimp::ModuleInternal::uninitModule";
  // Has to run before Unbind, which nulls the pointers this loop reads.
  for (rtcbase::RtThread* thread : {signalThread(), workThread(), mainThread()}) {
    if (thread && m_invoker)
      m_invoker->Clear(thread);
  }
  if (m_invoker)
    m_invoker->Clear();
  Unbind();
}

bool ModuleInternal::isModuleInited() const {
  // One remaining thread is enough: a module that lost its work thread still counts as bound, and
  // initModule does nothing until uninitModule has run.
  return m_mainThread.load() || m_workThread.load() || m_signalThread.load();
}

void ModuleInternal::setWorkThread(rtcbase::RtThread* thread) {
  if (thread)
    m_presetWorkThread = thread;
}

void ModuleInternal::setSignalThread(rtcbase::RtThread* thread) {
  if (thread)
    m_presetSignalThread = thread;
}

void ModuleInternal::OnThreadDestroyedSignal(rtcbase::RtThread* thread) {
  RTLOG(LS_VERBOSE) << "destroyedThread=" << thread;
  for (std::atomic<rtcbase::RtThread*>* slot :
       {&m_mainThread, &m_workThread, &m_signalThread}) {
    // Set anew for each slot, because a failed compare writes the slot's own value into it. Slots
    // that hold another thread stay as they are.
    rtcbase::RtThread* expected = thread;
    slot->compare_exchange_strong(expected, nullptr);
  }
}

void ModuleInternal::Unbind() {
  // A pointer that a destruction notice has already nulled comes back as null here, and that
  // thread is not touched again.
  rtcbase::RtThread* main = m_mainThread.exchange(nullptr);
  rtcbase::RtThread* work = m_workThread.exchange(nullptr);
  rtcbase::RtThread* signal = m_signalThread.exchange(nullptr);
  // One disconnect a thread drops every connection to it.
  std::lock_guard<std::mutex> lock(ThreadSignalLock());
  if (main)
    main->SignalDestroyed.disconnect(this);
  if (work && work != main)
    work->SignalDestroyed.disconnect(this);
  if (signal && signal != main && signal != work)
    signal->SignalDestroyed.disconnect(this);
}

int InitializeThread(bool workThread, bool signalThread) {
  if (workThread) {
    rtcbase::RtThread* thread = new rtcbase::RtThread();
    thread->SetName("nyxengine_workthread", nullptr);
    thread->Start();
    // Published after the start, so whoever takes it gets a thread that has been started.
    g_preset_work = thread;
    rtcbase::RtThread::setSdkThread(thread);
  }
  if (signalThread) {
    rtcbase::RtThread* thread = new rtcbase::RtThread();
    thread->SetName("nyxengine_signalthread", nullptr);
    thread->Start();
    g_preset_signal = thread;
  }
  return 0;
}

rtcbase::RtThread* TakePresetEngineWorkThread() {
  // The exchange empties the slot, so a second call gives null until InitializeThread fills it
  // again.
  return g_preset_work.exchange(nullptr);
}

rtcbase::RtThread* TakePresetEngineSignalThread() {
  return g_preset_signal.exchange(nullptr);
}

}  // namespace rtcimp

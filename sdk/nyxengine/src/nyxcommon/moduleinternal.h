#pragma once

// The base of every engine object that works on the SDK's threads and
// reports to an application listener: the engine, the room, its modules
// and the REST-managed services. It binds the object to three threads (the
// SDK main thread; the work thread, where its work runs; the signal thread,
// where listener events go), owns the invoker that posts those events and a
// lock for the derived class's shared state, and follows the threads'
// destruction so that it never posts to a thread that is gone.

#include <atomic>
#include <mutex>

#include "nyx_export.h"
#include "src/nyxbase/rtasyncinvoker.h"
#include "src/nyxbase/rtsigslot.h"
#include "src/nyxbase/rtthread.h"

namespace rtcimp {

class ModuleInternal : public rtcbase::has_slots {
 public:
  ModuleInternal();
  // Drops the invoker's work queued on the bound threads first.
  ~ModuleInternal() override;

  // Binds the object unless it is bound already. A null thread, and one
  // preset by setWorkThread or setSignalThread, is kept; threads still
  // unset become the main thread (attached here when the SDK has none).
  // Threads other than the main thread are started.
  void initModule(rtcbase::RtThread* workThread,
                  rtcbase::RtThread* signalThread);
  // Drops every pending posted call and unbinds; initModule may bind
  // again.
  void uninitModule();
  bool isModuleInited() const;

  // Preset before initModule, which then takes them over the threads it is
  // given; null is ignored. Presetting does not bind the object.
  void setWorkThread(rtcbase::RtThread* thread);
  void setSignalThread(rtcbase::RtThread* thread);

  // A bound thread went away: forgets it, keeps the others.
  virtual void OnThreadDestroyedSignal(rtcbase::RtThread* thread);

 protected:
  rtcbase::RtThread* mainThread() const { return m_mainThread.load(); }
  rtcbase::RtThread* workThread() const { return m_workThread.load(); }
  rtcbase::RtThread* signalThread() const { return m_signalThread.load(); }

  rtcbase::RtAsyncInvoker* m_invoker;
  // A thread's destruction nulls its pointer on the dying thread while
  // other threads read it to post.
  std::atomic<rtcbase::RtThread*> m_mainThread;
  std::atomic<rtcbase::RtThread*> m_workThread;
  std::atomic<rtcbase::RtThread*> m_signalThread;
  // For the derived class's listener and the like; the base never takes
  // it.
  std::recursive_mutex* m_lock;

 private:
  // Disconnects from every bound thread and nulls the three pointers.
  void Unbind();

  rtcbase::RtThread* m_presetWorkThread = nullptr;
  rtcbase::RtThread* m_presetSignalThread = nullptr;

  ModuleInternal(const ModuleInternal&) = delete;
  ModuleInternal& operator=(const ModuleInternal&) = delete;
};

// Gives the engine a work thread "nyxengine_workthread" of its own (which
// also becomes the SDK thread) and a signal thread
// "nyxengine_signalthread", instead of the SDK worker and the main thread.
// Returns 0.
NYXENGINE_API int InitializeThread(bool workThread, bool signalThread);

// What InitializeThread made, handed out once for the engine to preset;
// null otherwise.
rtcbase::RtThread* TakePresetEngineWorkThread();
rtcbase::RtThread* TakePresetEngineSignalThread();

}  // namespace rtcimp

#pragma once

// Binds a room page to one engine module and that module's listener.
//
// A listener call arrives on the engine's callback thread; the page's
// implementation only emits the signal sig_<operation> with its arguments
// (through deliver), which reaches slot_<operation> queued on the GUI
// thread with the arguments copied into the event.
//
// Registration: the engine may call the listener as soon as it is
// registered, so the page class registers (startListening) last in its own
// constructor, once its operations exist.
//
// Teardown: the engine may call the listener at any moment, also while the
// page is going away. Every entry point tests a live flag under a small
// mutex that stopListening clears first, so a running call ends before the
// page goes and a later one is dropped; stopListening then unregisters the
// page from its module. The page class that implements the listener's
// operations calls stopListening first in its own destructor: once that
// destructor has run, a call arriving meanwhile would reach the listener's
// abstract operations ("pure virtual method called"). The destructor here
// calls it again, for the module's sake. releaseModule is for the room
// window when it releases the room before the pages: the page forgets the
// module and stops listening.

#include <mutex>

#include "room/pages/c_mod_base.h"

template <class Module, class Listener>
class CDetailMod : public CModBase, public Listener {
 public:
  // Stores the module; the page class registers with it (startListening)
  // at the end of its own constructor.
  CDetailMod(QWidget* parent, RoomWindowFace* roomWnd, Module* module)
      : CModBase(parent, roomWnd), _module(module) {}
  ~CDetailMod() override { stopListening(); }

  CDetailMod(const CDetailMod&) = delete;
  CDetailMod& operator=(const CDetailMod&) = delete;

  Module* module() const { return _module; }

  // Registers the page as the module's listener. Called by the page class
  // that implements the listener's operations, last in its constructor: the
  // engine may call the listener at once, from its own thread, and a call
  // reaching a page still under construction would meet the listener's
  // abstract operations.
  void startListening() {
    if (_module)
      _module->setListener(static_cast<Listener*>(this));
  }
  // Idempotent; waits for a listener call that is running.
  void stopListening() {
    {
      std::lock_guard<std::mutex> lock(live_mutex_);
      live_ = false;
    }
    if (_module) {
      _module->setListener(nullptr);
      _module = nullptr;
    }
  }

  // The module is about to go (the room is released): unregister while it
  // still exists.
  void releaseModule() { stopListening(); }

 protected:
  // Runs |emitSignal| (which emits sig_<operation>) unless the page has
  // stopped listening.
  template <class Emit>
  void deliver(Emit&& emitSignal) {
    std::lock_guard<std::mutex> lock(live_mutex_);
    if (live_)
      emitSignal();
  }

  Module* _module;

 private:
  std::mutex live_mutex_;
  bool live_ = true;
};

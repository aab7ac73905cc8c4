#pragma once

// Typed signals connected to member functions of slot holders. A signal
// calls its slots synchronously, in connection order, on the emitting thread.
// Whichever of a signal and a slot holder goes first, the other forgets it, so
// a signal never calls a holder that has been destroyed.
//
// Connections removed while a signal is emitting (a slot disconnects itself
// or another holder, destroys a holder, or disconnects everything) are only
// marked dead and skipped by the walk; they are freed when the outermost
// emission ends. A slot may even destroy the signal: the emission then stops
// without touching it again.

#include <iterator>
#include <list>
#include <set>

#include "webrtc/base/criticalsection.h"

#ifndef SIGSLOT_DEFAULT_MT_POLICY
#define SIGSLOT_DEFAULT_MT_POLICY single_threaded
#endif

namespace sigslot {

// Lock policies. A signal or holder used on a single thread takes no lock.
class single_threaded {
 public:
  void lock() {}
  void unlock() {}
};

// For signals emitted on one thread while other threads connect or
// disconnect. The lock is re-entrant so that a slot may disconnect during the
// emission that holds it.
class multi_threaded_local {
 public:
  multi_threaded_local() {}
  // A copy is a new object with a lock of its own.
  multi_threaded_local(const multi_threaded_local&) {}
  multi_threaded_local& operator=(const multi_threaded_local&) { return *this; }

  void lock() { cs_.Enter(); }
  void unlock() { cs_.Leave(); }

 private:
  rtc::CriticalSection cs_;
};

template <class mt_policy>
class lock_block {
 public:
  explicit lock_block(mt_policy* mtx) : m_mutex(mtx) { m_mutex->lock(); }
  ~lock_block() { m_mutex->unlock(); }

 private:
  mt_policy* m_mutex;

  lock_block(const lock_block&) = delete;
  lock_block& operator=(const lock_block&) = delete;
};

class has_slots_interface;

class _signal_base_interface {
 public:
  virtual ~_signal_base_interface() {}
  // A holder goes away: drop its connections without calling it back.
  virtual void slot_disconnect(has_slots_interface* pslot) = 0;
  // A holder was copied: connect the copy wherever the original is.
  virtual void slot_duplicate(const has_slots_interface* poldslot,
                              has_slots_interface* pnewslot) = 0;
};

class has_slots_interface {
 public:
  virtual void signal_connect(_signal_base_interface* sender) = 0;
  virtual void signal_disconnect(_signal_base_interface* sender) = 0;
  virtual ~has_slots_interface() {}
  virtual void disconnect_all() = 0;
};

template <class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
class has_slots : public has_slots_interface, public mt_policy {
 public:
  typedef std::set<_signal_base_interface*> sender_set;

  has_slots() {}

  has_slots(const has_slots& hs) : has_slots_interface(), mt_policy(hs) {
    lock_block<mt_policy> lock(this);
    for (_signal_base_interface* sender : hs.senders_) {
      sender->slot_duplicate(&hs, this);
      senders_.insert(sender);
    }
  }

  // Connections belong to an object's identity: an assigned holder keeps its
  // own and does not take over the source's senders (which would leave it
  // listing signals that never connected it).
  has_slots& operator=(const has_slots&) { return *this; }

  ~has_slots() override { disconnect_all(); }

  void signal_connect(_signal_base_interface* sender) override {
    lock_block<mt_policy> lock(this);
    senders_.insert(sender);
  }

  void signal_disconnect(_signal_base_interface* sender) override {
    lock_block<mt_policy> lock(this);
    senders_.erase(sender);
  }

  void disconnect_all() override {
    lock_block<mt_policy> lock(this);
    // slot_disconnect never calls back, so the set is stable while walked.
    for (_signal_base_interface* sender : senders_)
      sender->slot_disconnect(this);
    senders_.clear();
  }

 protected:
  // The signals currently connected to this holder (not owned).
  sender_set senders_;
};

template <class... Args>
class _connection_base {
 public:
  virtual ~_connection_base() {}
  virtual has_slots_interface* getdest() const = 0;
  virtual void emit(Args... args) = 0;
  virtual _connection_base* clone() = 0;
  virtual _connection_base* duplicate(has_slots_interface* pnewdest) = 0;
};

// Keeps the destination as the holder interface and turns it into the
// destination class only when calling: a holder is duplicated from inside its
// base's copy constructor, before it is an object of the destination class.
template <class dest_type, class mt_policy, class... Args>
class _connection : public _connection_base<Args...> {
 public:
  typedef void (dest_type::*memfun_type)(Args...);

  _connection(has_slots_interface* pobject, memfun_type pmemfun)
      : pobject_(pobject), pmemfun_(pmemfun) {}

  has_slots_interface* getdest() const override { return pobject_; }

  // Nothing of this object may be touched after the call: the slot may
  // destroy the signal, and the signal deletes its connections.
  void emit(Args... args) override {
    (static_cast<dest_type*>(pobject_)->*pmemfun_)(args...);
  }

  _connection_base<Args...>* clone() override { return new _connection(*this); }

  _connection_base<Args...>* duplicate(has_slots_interface* pnewdest) override {
    return new _connection(pnewdest, pmemfun_);
  }

 private:
  has_slots_interface* pobject_;
  memfun_type pmemfun_;
};

template <class mt_policy>
class _signal_base : public _signal_base_interface, public mt_policy {};

template <class mt_policy, class... Args>
class _signal_base_n : public _signal_base<mt_policy> {
 public:
  typedef _connection_base<Args...> connection_type;

  _signal_base_n() {}

  // The copy is connected to every holder the source is connected to.
  _signal_base_n(const _signal_base_n& s) : _signal_base<mt_policy>(s) {
    lock_block<mt_policy> lock(const_cast<_signal_base_n*>(&s));
    for (const slot_entry& entry : s.connected_slots_) {
      if (!entry.live)
        continue;
      entry.conn->getdest()->signal_connect(this);
      connected_slots_.push_back(slot_entry{entry.conn->clone(), true});
    }
  }

  _signal_base_n& operator=(const _signal_base_n&) = delete;

  ~_signal_base_n() override {
    this->lock();
    disconnect_all_locked();
    // A slot is destroying this signal from inside an emission (which runs on
    // this thread, as it holds the lock). Those emissions must stop without
    // touching the signal again, and the lock they hold is released here.
    int held = 0;
    for (emit_frame* frame = emitting_; frame; frame = frame->outer) {
      frame->destroyed = true;
      ++held;
    }
    emitting_ = nullptr;
    for (slot_entry& entry : connected_slots_)
      delete entry.conn;
    connected_slots_.clear();
    for (; held > 0; --held)
      this->unlock();
    this->unlock();
  }

  // Removes every connection of |pclass| (duplicates included) and tells it.
  void disconnect(has_slots_interface* pclass) {
    lock_block<mt_policy> lock(this);
    bool found = false;
    for (auto it = connected_slots_.begin(); it != connected_slots_.end();) {
      if (it->live && it->conn->getdest() == pclass) {
        found = true;
        it = remove(it);
      } else {
        ++it;
      }
    }
    if (found)
      pclass->signal_disconnect(this);
  }

  void disconnect_all() {
    lock_block<mt_policy> lock(this);
    disconnect_all_locked();
  }

  void slot_disconnect(has_slots_interface* pslot) override {
    lock_block<mt_policy> lock(this);
    for (auto it = connected_slots_.begin(); it != connected_slots_.end();) {
      if (it->live && it->conn->getdest() == pslot)
        it = remove(it);
      else
        ++it;
    }
  }

  void slot_duplicate(const has_slots_interface* oldtarget,
                      has_slots_interface* newtarget) override {
    lock_block<mt_policy> lock(this);
    // Appended copies point at |newtarget|, so the walk does not match them.
    for (auto it = connected_slots_.begin(); it != connected_slots_.end();
         ++it) {
      if (it->live && it->conn->getdest() == oldtarget) {
        connected_slots_.push_back(
            slot_entry{it->conn->duplicate(newtarget), true});
      }
    }
  }

 protected:
  struct slot_entry {
    connection_type* conn;
    // False once removed during an emission; freed when the emission ends.
    bool live;
  };
  typedef std::list<slot_entry> connections_list;

  // One per emission in progress, innermost first.
  struct emit_frame {
    emit_frame* outer;
    bool destroyed;
  };

  // Holds the signal's lock for an emission and registers it, so that
  // removals are deferred until the outermost emission ends.
  class emission_scope {
   public:
    explicit emission_scope(_signal_base_n* signal)
        : signal_(signal), frame_{nullptr, false} {
      signal_->lock();
      frame_.outer = signal_->emitting_;
      signal_->emitting_ = &frame_;
    }
    ~emission_scope() {
      if (frame_.destroyed)
        return;
      signal_->emitting_ = frame_.outer;
      if (!signal_->emitting_)
        signal_->sweep();
      signal_->unlock();
    }
    bool signal_destroyed() const { return frame_.destroyed; }

   private:
    _signal_base_n* const signal_;
    emit_frame frame_;

    emission_scope(const emission_scope&) = delete;
    emission_scope& operator=(const emission_scope&) = delete;
  };

  void add_connection(connection_type* conn, has_slots_interface* dest) {
    lock_block<mt_policy> lock(this);
    connected_slots_.push_back(slot_entry{conn, true});
    dest->signal_connect(this);
  }

  // Connected slots in connection order (owned).
  connections_list connected_slots_;

 private:
  typename connections_list::iterator remove(
      typename connections_list::iterator it) {
    if (emitting_) {
      it->live = false;
      has_dead_ = true;
      return ++it;
    }
    delete it->conn;
    return connected_slots_.erase(it);
  }

  void disconnect_all_locked() {
    for (auto it = connected_slots_.begin(); it != connected_slots_.end();) {
      if (it->live)
        it->conn->getdest()->signal_disconnect(this);
      it = it->live ? remove(it) : std::next(it);
    }
  }

  void sweep() {
    if (!has_dead_)
      return;
    has_dead_ = false;
    for (auto it = connected_slots_.begin(); it != connected_slots_.end();) {
      if (it->live) {
        ++it;
      } else {
        delete it->conn;
        it = connected_slots_.erase(it);
      }
    }
  }

  emit_frame* emitting_ = nullptr;
  bool has_dead_ = false;
};

template <class T>
struct _non_deduced {
  typedef T type;
};

template <class mt_policy, class... Args>
class signal_with_thread_policy : public _signal_base_n<mt_policy, Args...> {
  typedef _signal_base_n<mt_policy, Args...> base;

 public:
  // The destination type is taken from the object, so a member function
  // inherited from a base class may be given as well.
  template <class desttype>
  void connect(desttype* pclass,
               void (_non_deduced<desttype>::type::*pmemfun)(Args...)) {
    this->add_connection(
        new _connection<desttype, mt_policy, Args...>(pclass, pmemfun), pclass);
  }

  void emit(Args... args) {
    typename base::emission_scope scope(this);
    for (auto it = this->connected_slots_.begin();
         it != this->connected_slots_.end(); ++it) {
      if (!it->live)
        continue;
      it->conn->emit(args...);
      if (scope.signal_destroyed())
        return;
    }
  }

  void operator()(Args... args) { emit(args...); }
};

// The fixed-arity names, argument types first and the lock policy last.

template <class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _signal_base0 = _signal_base_n<mt_policy>;
template <class a1, class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _signal_base1 = _signal_base_n<mt_policy, a1>;
template <class a1, class a2, class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _signal_base2 = _signal_base_n<mt_policy, a1, a2>;
template <class a1,
          class a2,
          class a3,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _signal_base3 = _signal_base_n<mt_policy, a1, a2, a3>;
template <class a1,
          class a2,
          class a3,
          class a4,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _signal_base4 = _signal_base_n<mt_policy, a1, a2, a3, a4>;
template <class a1,
          class a2,
          class a3,
          class a4,
          class a5,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _signal_base5 = _signal_base_n<mt_policy, a1, a2, a3, a4, a5>;

using _connection_base0 = _connection_base<>;
template <class a1>
using _connection_base1 = _connection_base<a1>;
template <class a1, class a2>
using _connection_base2 = _connection_base<a1, a2>;
template <class a1, class a2, class a3>
using _connection_base3 = _connection_base<a1, a2, a3>;
template <class a1, class a2, class a3, class a4>
using _connection_base4 = _connection_base<a1, a2, a3, a4>;
template <class a1, class a2, class a3, class a4, class a5>
using _connection_base5 = _connection_base<a1, a2, a3, a4, a5>;

template <class dest_type, class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _connection0 = _connection<dest_type, mt_policy>;
template <class dest_type,
          class a1,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _connection1 = _connection<dest_type, mt_policy, a1>;
template <class dest_type,
          class a1,
          class a2,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _connection2 = _connection<dest_type, mt_policy, a1, a2>;
template <class dest_type,
          class a1,
          class a2,
          class a3,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _connection3 = _connection<dest_type, mt_policy, a1, a2, a3>;
template <class dest_type,
          class a1,
          class a2,
          class a3,
          class a4,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _connection4 = _connection<dest_type, mt_policy, a1, a2, a3, a4>;
template <class dest_type,
          class a1,
          class a2,
          class a3,
          class a4,
          class a5,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
using _connection5 = _connection<dest_type, mt_policy, a1, a2, a3, a4, a5>;

// Real classes rather than aliases, so that they can be named, derived from
// and forward-declared like any class.
template <class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
class signal0 : public signal_with_thread_policy<mt_policy> {};

template <class a1, class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
class signal1 : public signal_with_thread_policy<mt_policy, a1> {};

template <class a1, class a2, class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
class signal2 : public signal_with_thread_policy<mt_policy, a1, a2> {};

template <class a1,
          class a2,
          class a3,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
class signal3 : public signal_with_thread_policy<mt_policy, a1, a2, a3> {};

template <class a1,
          class a2,
          class a3,
          class a4,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
class signal4 : public signal_with_thread_policy<mt_policy, a1, a2, a3, a4> {};

template <class a1,
          class a2,
          class a3,
          class a4,
          class a5,
          class mt_policy = SIGSLOT_DEFAULT_MT_POLICY>
class signal5
    : public signal_with_thread_policy<mt_policy, a1, a2, a3, a4, a5> {};

}  // namespace sigslot

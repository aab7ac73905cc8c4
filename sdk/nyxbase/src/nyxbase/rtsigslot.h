#pragma once

// The SDK layer's own single-threaded signals, so that code outside nyxbase
// never needs the runtime base's headers. A signal calls its slots in
// connection order on the emitting thread; whichever of a signal and a slot
// holder goes first, the other forgets it, so a signal never calls a holder
// that has been destroyed. Slots may disconnect themselves or others, destroy
// holders, or destroy the signal while it emits.

#include <list>
#include <memory>
#include <set>

namespace rtcbase {

class has_slots;

class _rt_signal_base {
 public:
  virtual ~_rt_signal_base() {}
  // A holder goes away: drop its connections without calling it back.
  virtual void slot_disconnect(has_slots* holder) = 0;
  // A holder was copied: connect the copy wherever the original is.
  virtual void slot_duplicate(const has_slots* original, has_slots* copy) = 0;
};

class has_slots {
 public:
  has_slots() {}
  has_slots(const has_slots& other) {
    for (_rt_signal_base* sender : other.senders_) {
      sender->slot_duplicate(&other, this);
      senders_.insert(sender);
    }
  }
  // Connections belong to the object's identity, not to its value.
  has_slots& operator=(const has_slots&) { return *this; }
  virtual ~has_slots() { disconnect_all(); }

  void signal_connect(_rt_signal_base* sender) { senders_.insert(sender); }
  void signal_disconnect(_rt_signal_base* sender) { senders_.erase(sender); }

  void disconnect_all() {
    std::set<_rt_signal_base*> senders;
    senders.swap(senders_);
    for (_rt_signal_base* sender : senders)
      sender->slot_disconnect(this);
  }

 private:
  std::set<_rt_signal_base*> senders_;
};

template <class... Args>
class _rt_signal : public _rt_signal_base {
 public:
  _rt_signal() {}
  // The copy is connected to every holder the source is connected to.
  _rt_signal(const _rt_signal& other) : _rt_signal_base() {
    for (const Slot& slot : other.slots_) {
      if (!slot.live)
        continue;
      slot.holder->signal_connect(this);
      slots_.push_back(Slot{slot.holder, slot.call, true});
    }
  }
  _rt_signal& operator=(const _rt_signal&) = delete;

  ~_rt_signal() override {
    disconnect_all();
    // A slot destroys the signal from inside an emission: the emission must
    // stop without touching the signal again.
    for (Frame* frame = emitting_; frame; frame = frame->outer)
      frame->destroyed = true;
  }

  // Appends a connection, also when the same pair is connected already.
  template <class DestT>
  void connect(DestT* holder, void (DestT::*method)(Args...)) {
    has_slots* base = holder;
    slots_.push_back(
        Slot{base, std::make_shared<MemberCall<DestT>>(method), true});
    base->signal_connect(this);
  }

  void disconnect(has_slots* holder) {
    bool found = false;
    for (Slot& slot : slots_) {
      if (slot.live && slot.holder == holder) {
        Kill(&slot);
        found = true;
      }
    }
    if (found)
      holder->signal_disconnect(this);
    Sweep();
  }

  void disconnect_all() {
    std::set<has_slots*> holders;
    for (Slot& slot : slots_) {
      if (slot.live) {
        holders.insert(slot.holder);
        Kill(&slot);
      }
    }
    for (has_slots* holder : holders)
      holder->signal_disconnect(this);
    Sweep();
  }

  bool is_empty() const {
    for (const Slot& slot : slots_) {
      if (slot.live)
        return false;
    }
    return true;
  }

  // Slots connected during the emission are not called by it.
  void emit(Args... args) {
    Frame frame(this);
    typename std::list<Slot>::iterator end = slots_.end();
    if (slots_.empty())
      return;
    --end;
    for (typename std::list<Slot>::iterator it = slots_.begin();; ++it) {
      const bool last = (it == end);
      if (it->live) {
        // The call is held while it runs: the slot may disconnect itself.
        Call call = it->call;
        call->Invoke(it->holder, args...);
        if (frame.destroyed)
          return;
      }
      if (last)
        break;
    }
  }

  void operator()(Args... args) { emit(args...); }

  void slot_disconnect(has_slots* holder) override {
    for (Slot& slot : slots_) {
      if (slot.live && slot.holder == holder)
        Kill(&slot);
    }
    Sweep();
  }

  void slot_duplicate(const has_slots* original, has_slots* copy) override {
    std::list<Slot> added;
    for (const Slot& slot : slots_) {
      if (slot.live && slot.holder == original)
        added.push_back(Slot{copy, slot.call, true});
    }
    slots_.splice(slots_.end(), added);
  }

 private:
  // The member to call, kept apart from the holder's type until the call: a
  // holder may be duplicated from inside its base's copy constructor, before
  // it is an object of its own class. Shared between a holder's connection
  // and the connections of its copies.
  class CallBase {
   public:
    virtual ~CallBase() {}
    virtual void Invoke(has_slots* holder, Args... args) const = 0;
  };
  template <class DestT>
  class MemberCall : public CallBase {
   public:
    explicit MemberCall(void (DestT::*method)(Args...)) : method_(method) {}
    void Invoke(has_slots* holder, Args... args) const override {
      (static_cast<DestT*>(holder)->*method_)(args...);
    }

   private:
    void (DestT::*method_)(Args...);
  };
  typedef std::shared_ptr<const CallBase> Call;

  struct Slot {
    has_slots* holder;
    Call call;
    bool live;
  };

  // One emission in progress on this signal, innermost first.
  struct Frame {
    explicit Frame(_rt_signal* signal)
        : signal(signal), outer(signal->emitting_), destroyed(false) {
      signal->emitting_ = this;
    }
    ~Frame() {
      if (destroyed)
        return;
      signal->emitting_ = outer;
      signal->Sweep();
    }
    _rt_signal* signal;
    Frame* outer;
    bool destroyed;
  };

  void Kill(Slot* slot) { slot->live = false; }

  // Dead connections are freed once no emission walks the list.
  void Sweep() {
    if (emitting_)
      return;
    for (typename std::list<Slot>::iterator it = slots_.begin();
         it != slots_.end();) {
      if (it->live)
        ++it;
      else
        it = slots_.erase(it);
    }
  }

  std::list<Slot> slots_;
  Frame* emitting_ = nullptr;
};

template <class... Args>
using signal = _rt_signal<Args...>;
using signal0 = _rt_signal<>;
template <class A1>
using signal1 = _rt_signal<A1>;
template <class A1, class A2>
using signal2 = _rt_signal<A1, A2>;
template <class A1, class A2, class A3>
using signal3 = _rt_signal<A1, A2, A3>;

}  // namespace rtcbase

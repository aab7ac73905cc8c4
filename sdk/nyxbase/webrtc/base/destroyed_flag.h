#pragma once

namespace rtc {

// Tells a method whether the object it runs on was destroyed while it
// emitted a signal: a slot may delete the socket it was called for, and the
// method must then return without touching a member. The object holds a
// DestroyedFlag; the method watches it around each emission:
//
//   DestroyedFlag::Watch watch(&destroyed_flag_);
//   SignalReadPacket(this, ...);
//   if (watch.destroyed())
//     return;
//
// Watches nest (a slot may call back into the object); each is told.
class DestroyedFlag {
 public:
  class Watch {
   public:
// The watch is a local that takes itself off the flag when it ends.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    explicit Watch(DestroyedFlag* flag) : flag_(flag), outer_(flag->top_) {
      flag_->top_ = this;
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    ~Watch() {
      if (!destroyed_)
        flag_->top_ = outer_;
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool destroyed() const { return destroyed_; }

   private:
    friend class DestroyedFlag;
    DestroyedFlag* flag_;
    Watch* outer_;
    bool destroyed_ = false;
  };

  DestroyedFlag() = default;
  DestroyedFlag(const DestroyedFlag&) = delete;
  DestroyedFlag& operator=(const DestroyedFlag&) = delete;
  ~DestroyedFlag() {
    for (Watch* w = top_; w != nullptr; w = w->outer_)
      w->destroyed_ = true;
  }

 private:
  Watch* top_ = nullptr;
};

}  // namespace rtc

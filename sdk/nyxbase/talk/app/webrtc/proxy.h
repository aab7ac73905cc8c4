#pragma once

// Proxies that carry every call of a peer-connection object to the thread
// that owns it and wait for the answer there. A proxy class is declared with
// the macros at the end of this file:
//
//   BEGIN_PROXY_MAP(MediaStream)   // wraps MediaStreamInterface
//     PROXY_CONSTMETHOD0(std::string, label)
//     PROXY_METHOD1(bool, AddTrack, AudioTrackInterface*)
//   END_PROXY()
//
// which gives MediaStreamProxy::Create(owner_thread, target).

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "webrtc/base/event.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/thread.h"

namespace webrtc {

// The result slot of one call. Assigning replaces the earlier content: a
// shared reference takes the new reference before the old one goes, strings
// and lists are copied.
template <typename R>
class ReturnType {
 public:
  template <typename F>
  void Invoke(F&& f) {
    r_ = f();
  }
  R value() { return r_; }

 private:
  R r_{};
};

template <>
class ReturnType<void> {
 public:
  template <typename F>
  void Invoke(F&& f) {
    f();
  }
  void value() {}
};

// Runs a handler on the owner thread and returns when it has run: directly
// on the owner thread, else sent there. While the caller waits, its own
// thread serves what the owner thread sends back to it: the owner may, in
// the middle of the call, wait on the caller's thread (a target whose
// destructor releases an object that is deleted on the caller's thread), and
// a plain wait on an event would deadlock both. A call to an owner thread
// that is quitting does not run.
class SynchronousMethodCall : public rtc::MessageHandler {
 public:
  explicit SynchronousMethodCall(rtc::MessageHandler* proxy) : proxy_(proxy) {}
  // The base destructor removes any message still queued for this handler.
  ~SynchronousMethodCall() override {}

  void Invoke(rtc::Thread* t) {
    if (t->IsCurrent()) {
      proxy_->OnMessage(nullptr);
      return;
    }
    t->Send(this, 0, nullptr);
  }

 private:
  void OnMessage(rtc::Message*) override { proxy_->OnMessage(nullptr); }

  rtc::MessageHandler* const proxy_;
};

// One call of a member of C with its arguments held by value, so the owner
// thread never reads the caller's temporaries.
template <typename C, typename M, typename R, typename... Args>
class MethodCall : public rtc::MessageHandler {
 public:
  MethodCall(C* c, M m, Args... args)
      : c_(c), m_(m), args_(std::move(args)...) {}

  // Runs the call on |t| and hands the caller its own copy of the result.
  R Marshal(rtc::Thread* t) {
    SynchronousMethodCall(this).Invoke(t);
    return r_.value();
  }

 private:
  void OnMessage(rtc::Message*) override {
    r_.Invoke(
        [this]() -> R { return Apply(std::index_sequence_for<Args...>()); });
  }

  template <size_t... I>
  R Apply(std::index_sequence<I...>) {
    return (c_->*m_)(std::get<I>(args_)...);
  }

  C* const c_;
  const M m_;
  std::tuple<typename std::decay<Args>::type...> args_;
  ReturnType<R> r_;
};

template <typename C, typename R, typename... Args>
using MemberCall = MethodCall<C, R (C::*)(Args...), R, Args...>;

template <typename C, typename R, typename... Args>
using ConstMemberCall =
    MethodCall<const C, R (C::*)(Args...) const, R, Args...>;

template <typename T>
struct NonDeduced {
  using type = T;
};

// The call of |m| on |c| seen as the class that declares |m|. A method an
// interface inherits (RegisterObserver from NotifierInterface) then runs on
// the base it belongs to, reached by an ordinary upcast: a pointer to a base
// member converted to a pointer to member of the derived interface would
// carry the base's offset into the call, and the run-time type check of a
// sanitized build sees |this| pointing at the base, not at the interface.
template <typename R, typename... Args, typename C, typename B>
MethodCall<B, R (B::*)(Args...), R, Args...> MakeMemberCall(
    C* c,
    R (B::*m)(Args...),
    typename NonDeduced<Args>::type... args) {
  return MethodCall<B, R (B::*)(Args...), R, Args...>(c, m, args...);
}

template <typename R, typename... Args, typename C, typename B>
MethodCall<const B, R (B::*)(Args...) const, R, Args...> MakeConstMemberCall(
    const C* c,
    R (B::*m)(Args...) const,
    typename NonDeduced<Args>::type... args) {
  return MethodCall<const B, R (B::*)(Args...) const, R, Args...>(c, m,
                                                                  args...);
}

}  // namespace webrtc

// The proxy of |c|Interface. Its last release, on any thread, drops the
// target's reference on the owner thread, so the target's destructor runs
// there.
#define BEGIN_PROXY_MAP(c)                                                 \
  class c##Proxy : public c##Interface {                                   \
   protected:                                                              \
    typedef c##Interface C;                                                \
    c##Proxy(rtc::Thread* owner_thread, C* c)                              \
        : owner_thread_(owner_thread), c_(c) {}                            \
    ~c##Proxy() override {                                                 \
      webrtc::MemberCall<c##Proxy, void> call(this, &c##Proxy::Release_s); \
      call.Marshal(owner_thread_);                                         \
    }                                                                      \
                                                                           \
   public:                                                                 \
    static rtc::scoped_refptr<C> Create(rtc::Thread* owner_thread, C* c) { \
      return new rtc::RefCountedObject<c##Proxy>(owner_thread, c);         \
    }                                                                      \
    rtc::Thread* owner_thread() const { return owner_thread_; }            \
    C* target() const { return c_.get(); }

#define PROXY_METHOD0(r, method)                                 \
  r method() override {                                          \
    auto call = webrtc::MakeMemberCall<r>(c_.get(), &C::method); \
    return call.Marshal(owner_thread_);                          \
  }

#define PROXY_CONSTMETHOD0(r, method)                                 \
  r method() const override {                                         \
    auto call = webrtc::MakeConstMemberCall<r>(c_.get(), &C::method); \
    return call.Marshal(owner_thread_);                               \
  }

#define PROXY_METHOD1(r, method, t1)                                     \
  r method(t1 a1) override {                                             \
    auto call = webrtc::MakeMemberCall<r, t1>(c_.get(), &C::method, a1); \
    return call.Marshal(owner_thread_);                                  \
  }

#define PROXY_CONSTMETHOD1(r, method, t1)                                     \
  r method(t1 a1) const override {                                            \
    auto call = webrtc::MakeConstMemberCall<r, t1>(c_.get(), &C::method, a1); \
    return call.Marshal(owner_thread_);                                       \
  }

#define PROXY_METHOD2(r, method, t1, t2)                                 \
  r method(t1 a1, t2 a2) override {                                      \
    auto call =                                                          \
        webrtc::MakeMemberCall<r, t1, t2>(c_.get(), &C::method, a1, a2); \
    return call.Marshal(owner_thread_);                                  \
  }

#define PROXY_METHOD3(r, method, t1, t2, t3)                                \
  r method(t1 a1, t2 a2, t3 a3) override {                                  \
    auto call = webrtc::MakeMemberCall<r, t1, t2, t3>(c_.get(), &C::method, \
                                                      a1, a2, a3);          \
    return call.Marshal(owner_thread_);                                     \
  }

#define PROXY_METHOD4(r, method, t1, t2, t3, t4)           \
  r method(t1 a1, t2 a2, t3 a3, t4 a4) override {          \
    auto call = webrtc::MakeMemberCall<r, t1, t2, t3, t4>( \
        c_.get(), &C::method, a1, a2, a3, a4);             \
    return call.Marshal(owner_thread_);                    \
  }

#define PROXY_METHOD5(r, method, t1, t2, t3, t4, t5)           \
  r method(t1 a1, t2 a2, t3 a3, t4 a4, t5 a5) override {       \
    auto call = webrtc::MakeMemberCall<r, t1, t2, t3, t4, t5>( \
        c_.get(), &C::method, a1, a2, a3, a4, a5);             \
    return call.Marshal(owner_thread_);                        \
  }

#define END_PROXY()                 \
 private:                           \
  void Release_s() {                \
    c_ = nullptr;                   \
  }                                 \
  rtc::Thread* const owner_thread_; \
  rtc::scoped_refptr<C> c_;         \
  }                                 \
  ;

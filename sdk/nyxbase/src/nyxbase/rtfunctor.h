#pragma once

// Bound calls: a function or a member function with its arguments, called
// later or on another thread. Each stores its parts by value and is
// copyable; calling it returns the call's result. No functor keeps the bound
// object alive: it must outlive every queued call, or the call must be
// removed first.

#include <tuple>
#include <type_traits>
#include <utility>

#include "src/nyxbase/rtthread.h"

namespace rtcbase {

// A free function with the stored arguments.
template <class FunctionT, class R, class... Stored>
class FunctorT {
 public:
  explicit FunctorT(FunctionT function, Stored... args)
      : function_(function), args_(std::forward<Stored>(args)...) {}

  R operator()() const {
    return std::apply([this](auto&... args) -> R { return function_(args...); },
                      args_);
  }

 private:
  FunctionT function_;
  mutable std::tuple<Stored...> args_;
};

template <class FunctionT, class R>
using Functor0 = FunctorT<FunctionT, R>;
template <class FunctionT, class R, class P1, class P2>
using Functor2 = FunctorT<FunctionT, R, P1, P2>;
template <class FunctionT, class R, class P1, class P2, class P3>
using Functor3 = FunctorT<FunctionT, R, P1, P2, P3>;

// A member function on an object with the stored arguments. The stored
// types are either the member's own parameter types (a reference parameter
// then refers to the caller's object, which suits synchronous calls only) or
// types given apart from them, so that a member taking a constant reference
// is bound to a copy that lives as long as the functor (calls that run
// later, such as listener events).
template <class ObjectT, class MethodT, class R, class... Stored>
class MethodFunctorT {
 public:
  MethodFunctorT(ObjectT* object, MethodT method, Stored... args)
      : object_(object),
        method_(method),
        args_(std::forward<Stored>(args)...) {}

  R operator()() const {
    return std::apply(
        [this](auto&... args) -> R { return (object_->*method_)(args...); },
        args_);
  }

  ObjectT* object() const { return object_; }

 private:
  ObjectT* object_;
  MethodT method_;
  mutable std::tuple<Stored...> args_;
};

// Stored as the member's parameter types.
template <class ObjectT, class MethodT, class R>
using MethodFunctor0 = MethodFunctorT<ObjectT, MethodT, R>;
template <class ObjectT, class MethodT, class R, class P1>
using MethodFunctor1 = MethodFunctorT<ObjectT, MethodT, R, P1>;
template <class ObjectT, class MethodT, class R, class P1, class P2>
using MethodFunctor2 = MethodFunctorT<ObjectT, MethodT, R, P1, P2>;
template <class ObjectT, class MethodT, class R, class P1, class P2, class P3>
using MethodFunctor3 = MethodFunctorT<ObjectT, MethodT, R, P1, P2, P3>;
template <class ObjectT,
          class MethodT,
          class R,
          class P1,
          class P2,
          class P3,
          class P4>
using MethodFunctor4 = MethodFunctorT<ObjectT, MethodT, R, P1, P2, P3, P4>;
template <class ObjectT,
          class MethodT,
          class R,
          class P1,
          class P2,
          class P3,
          class P4,
          class P5>
using MethodFunctor5 = MethodFunctorT<ObjectT, MethodT, R, P1, P2, P3, P4, P5>;
template <class ObjectT,
          class MethodT,
          class R,
          class P1,
          class P2,
          class P3,
          class P4,
          class P5,
          class P6,
          class P7>
using MethodFunctor7 =
    MethodFunctorT<ObjectT, MethodT, R, P1, P2, P3, P4, P5, P6, P7>;

// Stored as the given types (copies), whatever the member's parameters.
template <class ObjectT, class MethodT, class R>
using MethodFunctorExt0 = MethodFunctorT<ObjectT, MethodT, R>;
template <class ObjectT, class MethodT, class R, class S1>
using MethodFunctorExt1 = MethodFunctorT<ObjectT, MethodT, R, S1>;
template <class ObjectT, class MethodT, class R, class S1, class S2>
using MethodFunctorExt2 = MethodFunctorT<ObjectT, MethodT, R, S1, S2>;
template <class ObjectT, class MethodT, class R, class S1, class S2, class S3>
using MethodFunctorExt3 = MethodFunctorT<ObjectT, MethodT, R, S1, S2, S3>;
template <class ObjectT,
          class MethodT,
          class R,
          class S1,
          class S2,
          class S3,
          class S4>
using MethodFunctorExt4 = MethodFunctorT<ObjectT, MethodT, R, S1, S2, S3, S4>;
template <class ObjectT,
          class MethodT,
          class R,
          class S1,
          class S2,
          class S3,
          class S4,
          class S5>
using MethodFunctorExt5 =
    MethodFunctorT<ObjectT, MethodT, R, S1, S2, S3, S4, S5>;

// A member function of one parameter, with the argument given at call time.
template <class ObjectT, class MethodT, class R, class P1>
class MethodFunctor11 {
 public:
  MethodFunctor11(ObjectT* object, MethodT method)
      : object_(object), method_(method) {}

  R operator()(P1 p1) const { return (object_->*method_)(p1); }

  ObjectT* object() const { return object_; }

 private:
  ObjectT* object_;
  MethodT method_;
};

// A member call with copies of its arguments (decayed types), safe to run
// later on another thread:
//   invoker.InvokeAsync(thread, rtcbase::Bind(this, &Foo::OnEvent, code));
template <class ObjectT, class R, class... Params, class... Args>
MethodFunctorT<ObjectT, R (ObjectT::*)(Params...), R, std::decay_t<Params>...>
Bind(ObjectT* object, R (ObjectT::*method)(Params...), Args&&... args) {
  return MethodFunctorT<ObjectT, R (ObjectT::*)(Params...), R,
                        std::decay_t<Params>...>(object, method,
                                                 std::forward<Args>(args)...);
}

template <class ObjectT, class R, class... Params, class... Args>
MethodFunctorT<const ObjectT,
               R (ObjectT::*)(Params...) const,
               R,
               std::decay_t<Params>...>
Bind(const ObjectT* object,
     R (ObjectT::*method)(Params...) const,
     Args&&... args) {
  return MethodFunctorT<const ObjectT, R (ObjectT::*)(Params...) const, R,
                        std::decay_t<Params>...>(object, method,
                                                 std::forward<Args>(args)...);
}

// Runs a functor when its message arrives and keeps the result, for a
// synchronous call through RtThread::Send built on the caller's stack:
//   RtFunctorMessageHandler<int, F> handler(functor);
//   thread->Send(&handler);
//   int result = handler.result();
// The result stays value-initialised when the send was dropped.
template <class ReturnT, class FunctorT>
class RtFunctorMessageHandler : public RtMessageHandler {
 public:
  explicit RtFunctorMessageHandler(const FunctorT& functor)
      : functor_(functor), result_() {}
  void OnMessage(RtMessage*) override { result_ = functor_(); }
  const ReturnT& result() const { return result_; }

 private:
  FunctorT functor_;
  ReturnT result_;
};

template <class FunctorT>
class RtFunctorMessageHandler<void, FunctorT> : public RtMessageHandler {
 public:
  explicit RtFunctorMessageHandler(const FunctorT& functor)
      : functor_(functor) {}
  void OnMessage(RtMessage*) override { functor_(); }
  void result() const {}

 private:
  FunctorT functor_;
};

}  // namespace rtcbase

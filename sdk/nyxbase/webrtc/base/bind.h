#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

namespace rtc {

// A call of a member function on an object with copies of its arguments,
// made later (on another thread, through Thread::Invoke or AsyncInvoker).
// Arguments are kept by value, as the method's parameter types without
// references; the object is not owned.
template <class ObjectT, class MethodT, class R, class... Args>
class MethodFunctor {
 public:
  MethodFunctor(MethodT method, ObjectT* object, Args... args)
      : method_(method), object_(object), args_(std::move(args)...) {}

  R operator()() const {
    return std::apply(
        [this](Args&... args) -> R { return (object_->*method_)(args...); },
        args_);
  }

  // The object whose method is called; message handlers answer IsObject
  // with it.
  ObjectT* object() const { return object_; }

 private:
  MethodT method_;
  ObjectT* object_;
  mutable std::tuple<Args...> args_;
};

// The same by arity.
template <class ObjectT, class MethodT, class R>
using MethodFunctor0 = MethodFunctor<ObjectT, MethodT, R>;
template <class ObjectT, class MethodT, class R, class P1>
using MethodFunctor1 = MethodFunctor<ObjectT, MethodT, R, P1>;
template <class ObjectT, class MethodT, class R, class P1, class P2>
using MethodFunctor2 = MethodFunctor<ObjectT, MethodT, R, P1, P2>;
template <class ObjectT, class MethodT, class R, class P1, class P2, class P3>
using MethodFunctor3 = MethodFunctor<ObjectT, MethodT, R, P1, P2, P3>;
template <class ObjectT,
          class MethodT,
          class R,
          class P1,
          class P2,
          class P3,
          class P4>
using MethodFunctor4 = MethodFunctor<ObjectT, MethodT, R, P1, P2, P3, P4>;
template <class ObjectT,
          class MethodT,
          class R,
          class P1,
          class P2,
          class P3,
          class P4,
          class P5>
using MethodFunctor5 = MethodFunctor<ObjectT, MethodT, R, P1, P2, P3, P4, P5>;

namespace detail {
// Keeps an argument out of template deduction, so that Bind takes the
// method's parameter types and converts the given arguments to them.
template <class T>
struct identity {
  typedef T type;
};
template <class T>
using Stored = std::remove_cv_t<std::remove_reference_t<T>>;
}  // namespace detail

template <class ObjectT, class R, class... Params>
MethodFunctor<ObjectT, R (ObjectT::*)(Params...), R, detail::Stored<Params>...>
Bind(R (ObjectT::*method)(Params...),
     ObjectT* object,
     typename detail::identity<detail::Stored<Params>>::type... args) {
  return MethodFunctor<ObjectT, R (ObjectT::*)(Params...), R,
                       detail::Stored<Params>...>(method, object,
                                                  std::move(args)...);
}

template <class ObjectT, class R, class... Params>
MethodFunctor<const ObjectT,
              R (ObjectT::*)(Params...) const,
              R,
              detail::Stored<Params>...>
Bind(R (ObjectT::*method)(Params...) const,
     const ObjectT* object,
     typename detail::identity<detail::Stored<Params>>::type... args) {
  return MethodFunctor<const ObjectT, R (ObjectT::*)(Params...) const, R,
                       detail::Stored<Params>...>(method, object,
                                                  std::move(args)...);
}

}  // namespace rtc

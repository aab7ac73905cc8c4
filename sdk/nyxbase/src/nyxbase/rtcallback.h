#pragma once

#include "src/nyxbase/rtrefcount.h"

namespace rtcbase {

// A bound call of one argument, such as the completion of an HTTP request.
// Copies share one helper. An empty callback (default-constructed) has
// nothing to call; test empty() before calling.
template <class R, class P1>
class Callback1 {
 public:
  Callback1() {}
  template <class FunctorT>
  Callback1(const FunctorT& functor)  // NOLINT(runtime/explicit)
      : helper_(new RefCountedObject<HelperImpl<FunctorT>>(functor)) {}

  R operator()(P1 p1) const {
    // An empty callback answers the result type's default rather than
    // calling through nothing.
    if (!helper_)
      return R();
    return helper_->Call(p1);
  }

  bool empty() const { return !helper_; }

 private:
  class Helper : public RefCountInterface {
   public:
    ~Helper() override {}
    virtual R Call(P1 p1) = 0;
  };

  template <class FunctorT>
  class HelperImpl : public Helper {
   public:
    explicit HelperImpl(const FunctorT& functor) : functor_(functor) {}
    R Call(P1 p1) override { return functor_(p1); }

   private:
    FunctorT functor_;
  };

  scoped_refptr<Helper> helper_;
};

}  // namespace rtcbase

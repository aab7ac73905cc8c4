#pragma once

#include <type_traits>
#include <utility>

#include "webrtc/base/constructormagic.h"

namespace rtc {

struct Message;

// Receives the messages of a message queue on the queue's thread.
class MessageHandler {
 public:
  // Removes every message still queued for this handler, in every queue of
  // the process, so that none reaches a destroyed handler.
  virtual ~MessageHandler();

  virtual void OnMessage(Message* msg) = 0;

  // Whether this handler stands for |object|: a handler that calls a method
  // of another object answers true for that object, so clearing the object's
  // messages also drops the calls bound to it. Not virtual, and fixed when the
  // handler is made: any thread that clears scans every queue and asks this
  // of handlers that their own threads may be destroying at that moment.
  bool IsObject(const void* object) const {
    return stands_for_ != nullptr && stands_for_ == object;
  }

 protected:
  MessageHandler() : stands_for_(nullptr) {}
  // A handler that stands for |stands_for| (may be itself).
  explicit MessageHandler(const void* stands_for) : stands_for_(stands_for) {}

 private:
  const void* const stands_for_;

  RTC_DISALLOW_COPY_AND_ASSIGN(MessageHandler);
};

namespace internal {

// The object a functor calls a method of, when it tells (the method functors
// of bind.h do); null for any other functor.
template <class FunctorT, class = void>
struct FunctorObjectOf {
  static void* Get(const FunctorT&) { return nullptr; }
};

template <class FunctorT>
struct FunctorObjectOf<
    FunctorT,
    std::void_t<decltype(std::declval<const FunctorT&>().object())>> {
  static void* Get(const FunctorT& functor) {
    return const_cast<void*>(
        static_cast<const volatile void*>(functor.object()));
  }
};

}  // namespace internal

// Runs a functor when its message arrives and keeps the result: the handler
// behind Thread::Invoke. The result stays value-initialised when the message
// is dropped before it runs.
template <class ReturnT, class FunctorT>
class FunctorMessageHandler : public MessageHandler {
 public:
  explicit FunctorMessageHandler(const FunctorT& functor)
      : MessageHandler(internal::FunctorObjectOf<FunctorT>::Get(functor)),
        functor_(functor),
        result_() {}
  void OnMessage(Message*) override { result_ = functor_(); }
  const ReturnT& result() const { return result_; }

 private:
  FunctorT functor_;
  ReturnT result_;
};

template <class FunctorT>
class FunctorMessageHandler<void, FunctorT> : public MessageHandler {
 public:
  explicit FunctorMessageHandler(const FunctorT& functor)
      : MessageHandler(internal::FunctorObjectOf<FunctorT>::Get(functor)),
        functor_(functor) {}
  void OnMessage(Message*) override { functor_(); }
  void result() const {}

 private:
  FunctorT functor_;
};

}  // namespace rtc

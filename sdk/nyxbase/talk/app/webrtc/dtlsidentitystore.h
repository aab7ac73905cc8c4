#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/sslidentity.h"

namespace rtc {
class Thread;
}

namespace webrtc {

// Receives the identity that a requester asked for, always later on the
// signalling thread.
class DtlsIdentityRequestObserver : public rtc::RefCountInterface {
 public:
  virtual void OnFailure(int error) = 0;
  // For services that hand over DER texts; the store does not use it.
  virtual void OnSuccess(const std::string& der_cert,
                         const std::string& der_private_key) = 0;
  // Ownership of |identity| passes to the observer.
  virtual void OnSuccessWithIdentityObj(rtc::SSLIdentity* identity) = 0;

 protected:
  ~DtlsIdentityRequestObserver() override {}
};

// Makes DTLS identities on the worker thread and hands them out on the
// signalling thread in request order. It keeps two spares ready, each
// request starting the generation that replaces what it took: the two
// connections a meeting starts with, asked for back to back, both find one
// and neither waits for a key to be made.
class DtlsIdentityStore : public rtc::MessageHandler {
 public:
  // Runs on the worker thread; null means the generation failed.
  typedef std::function<rtc::SSLIdentity*()> Generator;

  // The common name of every identity made here.
  static const char kIdentityName[];
  // Spares kept when generation has a thread of its own.
  static const size_t kSpareIdentities = 2;

  DtlsIdentityStore(rtc::Thread* signaling_thread, rtc::Thread* worker_thread);
  // Tests give a generator of their own (cheap identities, failures).
  DtlsIdentityStore(rtc::Thread* signaling_thread,
                    rtc::Thread* worker_thread,
                    const Generator& generator);
  ~DtlsIdentityStore() override;

  // Starts the spares when generation has a thread of its own.
  void Initialize();
  void RequestIdentity(DtlsIdentityRequestObserver* observer);

  void OnMessage(rtc::Message* msg) override;

  sigslot::signal0<> SignalDestroyed;

  // For tests: generation jobs posted and not yet returned; the spares
  // kept; how many observers wait.
  int pending_jobs_for_testing() const { return pending_jobs_; }
  bool has_free_identity_for_testing() const {
    return !free_identities_.empty();
  }
  size_t free_identities_for_testing() const {
    return free_identities_.size();
  }
  size_t waiting_observers_for_testing() const {
    return pending_observers_.size();
  }

 private:
  class WorkerJob;

  void GenerateIdentity();
  void OnIdentityGenerated(std::unique_ptr<rtc::SSLIdentity> identity);
  void ReturnIdentity(std::unique_ptr<rtc::SSLIdentity> identity);
  // Keeps |identity| as a spare when one is missing; false otherwise.
  bool KeepAsSpare(std::unique_ptr<rtc::SSLIdentity>* identity);

  rtc::Thread* const signaling_thread_;
  rtc::Thread* const worker_thread_;
  const Generator generator_;
  int pending_jobs_ = 0;
  std::deque<std::unique_ptr<rtc::SSLIdentity>> free_identities_;
  std::deque<rtc::scoped_refptr<DtlsIdentityRequestObserver>>
      pending_observers_;

  RTC_DISALLOW_COPY_AND_ASSIGN(DtlsIdentityStore);
};

}  // namespace webrtc

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "talk/app/webrtc/dtlsidentitystore.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/sslidentity.h"

namespace webrtc {

// Keeps what the store hands over: the identities in arrival order, and the
// failures.
class FakeDtlsIdentityObserverBase : public DtlsIdentityRequestObserver {
 public:
  void OnFailure(int error) override { failures.push_back(error); }
  void OnSuccess(const std::string&, const std::string&) override {}
  void OnSuccessWithIdentityObj(rtc::SSLIdentity* identity) override {
    identities.emplace_back(identity);
  }

  size_t calls() const { return failures.size() + identities.size(); }

  std::vector<int> failures;
  std::vector<std::unique_ptr<rtc::SSLIdentity>> identities;
};

typedef rtc::RefCountedObject<FakeDtlsIdentityObserverBase>
    FakeDtlsIdentityObserver;

}  // namespace webrtc

#pragma once

#include <string>

#include "webrtc/base/constructormagic.h"

namespace webrtc {

class DtlsIdentityRequestObserver;
class DtlsIdentityStore;

// What a peer connection asks for its DTLS identity.
class DtlsIdentityServiceInterface {
 public:
  virtual ~DtlsIdentityServiceInterface() {}
  // False when the request is refused; the observer is then never called.
  virtual bool RequestIdentity(const std::string& identity_name,
                               const std::string& common_name,
                               DtlsIdentityRequestObserver* observer) = 0;
};

// The service every connection of a factory gets over the factory's store.
class DtlsIdentityService : public DtlsIdentityServiceInterface {
 public:
  // |store| is not owned and outlives the service.
  explicit DtlsIdentityService(DtlsIdentityStore* store) : store_(store) {}

  bool RequestIdentity(const std::string& identity_name,
                       const std::string& common_name,
                       DtlsIdentityRequestObserver* observer) override;

 private:
  DtlsIdentityStore* const store_;

  RTC_DISALLOW_COPY_AND_ASSIGN(DtlsIdentityService);
};

}  // namespace webrtc

/*
 * Passes an identity request on to the store once both names equal the one name the store makes;
 * the answer reaches the observer later, from the store.
 */
#include "talk/app/webrtc/dtlsidentityservice.h"

#include "talk/app/webrtc/dtlsidentitystore.h"
#include "webrtc/base/logging.h"

namespace webrtc {

bool DtlsIdentityService::RequestIdentity(
    const std::string& identity_name,
    const std::string& common_name,
    DtlsIdentityRequestObserver* observer) {
  // The store makes one kind of identity only.
  if (identity_name != DtlsIdentityStore::kIdentityName ||
      common_name != DtlsIdentityStore::kIdentityName) {
    LOG(LS_WARNING) << "DtlsIdentityService::RequestIdentity called with "
                    << "unsupported params, identity_name=" << identity_name
                    << ", common_name=" << common_name;
    return false;
  }
  // The store queues its own reference to the observer.
  store_->RequestIdentity(observer);
  return true;
}

}  // namespace webrtc

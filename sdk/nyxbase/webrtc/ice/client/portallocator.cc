/*
 * Fixes a session's starting state and routes the allocator's public factory call into the virtual
 * CreateSessionInternal. The ICE credentials survive construction only when the flags carry the
 * shared-ufrag bit; otherwise both are stored empty, and the ports made by the session cannot take
 * them from here.
 */
#include "webrtc/ice/client/portallocator.h"

namespace cricket {

PortAllocatorSession::PortAllocatorSession(const std::string& content_name,
                                           int component,
                                           const std::string& ice_ufrag,
                                           const std::string& ice_pwd,
                                           uint32_t flags)
    : content_name_(content_name),
      component_(component),
      flags_(flags),
      generation_(0),
      username_(flags & PORTALLOCATOR_ENABLE_SHARED_UFRAG ? ice_ufrag
                                                           : std::string()),
      password_(flags & PORTALLOCATOR_ENABLE_SHARED_UFRAG ? ice_pwd
                                                           : std::string()) {}

PortAllocatorSession* PortAllocator::CreateSession(
    const std::string& /*sid*/,
    const std::string& content_name,
    int component,
    const std::string& ice_ufrag,
    const std::string& ice_pwd) {
  // The sid stops here: implementations get the content name, component and credentials but no
  // session id.
  return CreateSessionInternal(content_name, component, ice_ufrag, ice_pwd);
}

}  // namespace cricket

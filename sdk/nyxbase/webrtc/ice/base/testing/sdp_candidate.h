#pragma once

// Candidates as the text of an SDP "a=candidate:" attribute (RFC 5245
// section 15.1, without the "candidate:" prefix), the form outside agents
// exchange with the tests. Our type names ("local", "stun") become the
// standard ones ("host", "srflx") and back. Header-only.

#include <sstream>
#include <string>
#include <vector>

#include "webrtc/base/socketaddress.h"
#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/ice_types.h"

namespace cricket {
namespace testing {

inline std::string CandidateToSdp(const Candidate& c) {
  std::string type = c.type();
  if (type == LOCAL_PORT_TYPE)
    type = "host";
  else if (type == STUN_PORT_TYPE)
    type = "srflx";
  std::ostringstream line;
  line << (c.foundation().empty() ? "1" : c.foundation()) << " "
       << c.component() << " " << c.protocol() << " " << c.priority() << " "
       << c.address().ipaddr().ToString() << " " << c.address().port()
       << " typ " << type;
  if (!c.related_address().IsNil())
    line << " raddr " << c.related_address().ipaddr().ToString() << " rport "
         << c.related_address().port();
  return line.str();
}

// False for a line that is not a UDP candidate.
inline bool CandidateFromSdp(const std::string& text, Candidate* c) {
  std::string line = text;
  if (line.compare(0, 10, "candidate:") == 0)
    line = line.substr(10);
  std::istringstream in(line);
  std::string foundation, protocol, ip, typ, type;
  int component = 0;
  uint32_t priority = 0;
  int port = 0;
  if (!(in >> foundation >> component >> protocol >> priority >> ip >> port >>
        typ >> type) ||
      typ != "typ")
    return false;
  for (char& ch : protocol)
    ch = static_cast<char>(tolower(ch));
  if (protocol != UDP_PROTOCOL_NAME)
    return false;
  if (type == "host")
    type = LOCAL_PORT_TYPE;
  else if (type == "srflx")
    type = STUN_PORT_TYPE;
  *c = Candidate();
  c->set_component(component);
  c->set_protocol(protocol);
  c->set_priority(priority);
  c->set_address(rtc::SocketAddress(ip, port));
  c->set_type(type);
  c->set_foundation(foundation);
  std::string key, value;
  while (in >> key >> value) {
    if (key == "raddr")
      c->set_related_address(rtc::SocketAddress(value, 0));
    else if (key == "rport")
      c->set_related_address(
          rtc::SocketAddress(c->related_address().ipaddr(), atoi(value.c_str())));
  }
  return true;
}

}  // namespace testing
}  // namespace cricket

#include "talk/app/webrtc/sdp_candidate_line.h"

#include <sstream>

#include "talk/app/webrtc/sdp_line_builder.h"
#include "talk/app/webrtc/sdp_line_routines.h"
#include "talk/app/webrtc/sdp_parse_failure.h"
#include "talk/app/webrtc/sdp_text_lines.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/ice/base/ice_types.h"
#include "webrtc/ice/base/portinterface.h"

namespace webrtc {

namespace {

const char kCandidateHost[] = "host";
const char kCandidateSrflx[] = "srflx";
const char kCandidateRelay[] = "relay";
const char kAttributeCandidateTyp[] = "typ";
const char kAttributeCandidateRaddr[] = "raddr";
const char kAttributeCandidateRport[] = "rport";
const char kTcpCandidateType[] = "tcptype";
const char kAttributeCandidateGeneration[] = "generation";
const char kAttributeCandidateUsername[] = "username";
const char kAttributeCandidatePassword[] = "password";
const size_t kCandidateMinFields = 8;

// The text form of an address: the IP, or the host name of an address
// that has none (a candidate of an unresolved name), never an empty field.
std::string AddressText(const rtc::SocketAddress& address) {
  if (address.ipaddr().family() == rtc::kAfUnspec &&
      !address.hostname().empty())
    return address.hostname();
  return address.ipaddr().ToString();
}

// The ICE name of a model candidate type, or null.
const char* TypeToLine(const std::string& type) {
  if (type == cricket::LOCAL_PORT_TYPE)
    return kCandidateHost;
  if (type == cricket::STUN_PORT_TYPE)
    return kCandidateSrflx;
  if (type == cricket::RELAY_PORT_TYPE)
    return kCandidateRelay;
  return nullptr;
}

int TypePreference(const std::string& type) {
  if (type == cricket::LOCAL_PORT_TYPE)
    return 1;
  if (type == cricket::STUN_PORT_TYPE)
    return 2;
  if (type == cricket::RELAY_PORT_TYPE)
    return 3;
  return 0;
}

}  // namespace

void BuildCandidateLines(const std::vector<cricket::Candidate>& candidates,
                         std::string* message) {
  for (const cricket::Candidate& c : candidates) {
    const char* type = TypeToLine(c.type());
    if (!type)
      continue;
    SdpLineBuilder os;
    os << "a=candidate:" << c.foundation() << " " << c.component() << " "
       << c.protocol() << " " << c.priority() << " " << AddressText(c.address())
       << " " << c.address().port() << " " << kAttributeCandidateTyp << " "
       << type << " ";
    if (!c.related_address().IsNil()) {
      os << kAttributeCandidateRaddr << " " << AddressText(c.related_address())
         << " " << kAttributeCandidateRport << " " << c.related_address().port()
         << " ";
    }
    if (c.protocol() == cricket::TCP_PROTOCOL_NAME)
      os << kTcpCandidateType << " " << c.tcptype() << " ";
    os << kAttributeCandidateGeneration << " " << c.generation();
    AppendSdpLine(os.str(), message);
  }
}

bool ParseCandidate(const std::string& message,
                    cricket::Candidate* candidate,
                    SdpErrorInfo* error,
                    bool is_raw) {
  // The first line, without the CR of its CR LF.
  const size_t line_end = message.find('\n');
  std::string first_line = message.substr(0, line_end);
  if (line_end != std::string::npos && !first_line.empty() &&
      first_line.back() == '\r') {
    first_line.pop_back();
  }
  if (line_end != std::string::npos) {
    // One trailing line break is fine; anything after it is a second line.
    std::string left, right;
    if (rtc::tokenize_first(message, '\n', &left, &right) && !right.empty())
      return ParseFailed(first_line, 0, "Expect one line only", error);
  }

  std::string line = first_line;
  if (line.compare(0, 2, "a=") == 0)
    line = line.substr(2);

  std::string attribute_candidate;
  std::string candidate_value;
  if (!rtc::tokenize_first(line, ':', &attribute_candidate, &candidate_value) ||
      attribute_candidate != "candidate") {
    if (is_raw) {
      return ParseFailed(first_line, 0,
                         "Expect line: candidate:<candidate-str>", error);
    }
    return ParseFailedExpectLine(first_line, 0, 'a', "candidate", error);
  }

  std::vector<std::string> fields;
  SplitFields(candidate_value, 0, ' ', &fields);
  if (fields.size() < kCandidateMinFields ||
      fields[6] != kAttributeCandidateTyp) {
    return ParseFailedExpectMinFieldNum(first_line, kCandidateMinFields, error);
  }
  const std::string& foundation = fields[0];
  int component_id = 0;
  if (!ParseSdpValue(first_line, fields[1], &component_id, error))
    return false;
  const std::string& transport = fields[2];
  uint32_t priority = 0;
  if (!ParseSdpValue(first_line, fields[3], &priority, error))
    return false;
  const std::string& connection_address = fields[4];
  int port = 0;
  if (!ParseSdpValue(first_line, fields[5], &port, error))
    return false;
  rtc::SocketAddress address;
  address.SetIP(connection_address);
  address.SetPort(port);

  cricket::ProtocolType protocol;
  if (!cricket::StringToProto(transport.c_str(), &protocol))
    return ParseFailed(first_line, 0, "Unsupported transport type.", error);

  std::string candidate_type;
  const std::string& type = fields[7];
  if (type == kCandidateHost) {
    candidate_type = cricket::LOCAL_PORT_TYPE;
  } else if (type == kCandidateSrflx) {
    candidate_type = cricket::STUN_PORT_TYPE;
  } else if (type == kCandidateRelay) {
    candidate_type = cricket::RELAY_PORT_TYPE;
  } else {
    return ParseFailed(first_line, 0, "Unsupported candidate type.", error);
  }

  size_t current_position = kCandidateMinFields;
  rtc::SocketAddress related_address;
  // The related address is optional and comes first when present.
  if (fields.size() >= current_position + 2 &&
      fields[current_position] == kAttributeCandidateRaddr) {
    related_address.SetIP(fields[++current_position]);
    ++current_position;
  }
  if (fields.size() >= current_position + 2 &&
      fields[current_position] == kAttributeCandidateRport) {
    int related_port = 0;
    if (!ParseSdpValue(first_line, fields[++current_position], &related_port,
                       error)) {
      return false;
    }
    related_address.SetPort(related_port);
    ++current_position;
  }

  std::string tcptype;
  if (fields.size() >= current_position + 2 &&
      fields[current_position] == kTcpCandidateType) {
    tcptype = fields[++current_position];
    ++current_position;
    if (tcptype != cricket::TCPTYPE_ACTIVE_STR &&
        tcptype != cricket::TCPTYPE_PASSIVE_STR &&
        tcptype != cricket::TCPTYPE_SIMOPEN_STR) {
      return ParseFailed(first_line, 0, "Invalid TCP candidate type.", error);
    }
    if (protocol != cricket::PROTO_TCP)
      return ParseFailed(first_line, 0, "Invalid non-TCP candidate", error);
  }

  // Name and value pairs; a single field left at the end is ignored.
  uint32_t generation = 0;
  std::string username;
  std::string password;
  for (size_t i = current_position; i + 1 < fields.size(); i += 2) {
    if (fields[i] == kAttributeCandidateGeneration) {
      if (!ParseSdpValue(first_line, fields[i + 1], &generation, error))
        return false;
    } else if (fields[i] == kAttributeCandidateUsername) {
      username = fields[i + 1];
    } else if (fields[i] == kAttributeCandidatePassword) {
      password = fields[i + 1];
    }
  }

  // Every field but the id is set afresh: the id the candidate was made
  // with is as random as a new one, and drawing one costs more than the
  // rest of the line.
  candidate->set_component(component_id);
  candidate->set_protocol(cricket::ProtoToString(protocol));
  candidate->set_address(address);
  candidate->set_priority(priority);
  candidate->set_username(username);
  candidate->set_password(password);
  candidate->set_type(candidate_type);
  candidate->set_network_name(std::string());
  candidate->set_network_type(0);
  candidate->set_generation(generation);
  candidate->set_foundation(foundation);
  candidate->set_related_address(related_address);
  candidate->set_tcptype(tcptype);
  return true;
}

void GetDefaultDestination(const std::vector<cricket::Candidate>& candidates,
                           int component,
                           std::string* port,
                           std::string* ip,
                           std::string* addr_type) {
  *port = "9";
  *ip = "0.0.0.0";
  *addr_type = "IP4";
  int current_preference = 0;
  int current_family = rtc::kAfUnspec;
  for (const cricket::Candidate& c : candidates) {
    if (c.component() != component)
      continue;
    if (c.protocol() != cricket::UDP_PROTOCOL_NAME)
      continue;
    const int preference = TypePreference(c.type());
    const int family = c.address().ipaddr().family();
    // IPv4 wins over IPv6; within a family the higher type wins, the first
    // of equal ones stays.
    if ((preference <= current_preference && current_family == family) ||
        (current_family == rtc::kAfInet && family == rtc::kAfInet6)) {
      continue;
    }
    if (family == rtc::kAfInet)
      *addr_type = "IP4";
    else if (family == rtc::kAfInet6)
      *addr_type = "IP6";
    *port = std::to_string(c.address().port());
    *ip = AddressText(c.address());
    current_preference = preference;
    current_family = family;
  }
}

}  // namespace webrtc

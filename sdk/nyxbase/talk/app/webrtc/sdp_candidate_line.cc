#include "talk/app/webrtc/sdp_candidate_line.h"

#include <string_view>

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
// IPv4 is written here in dotted form, as the address's own text would
// be, without the formatting call that costs more than the rest of the
// line.
void AppendAddressText(const rtc::SocketAddress& address,
                       SdpLineBuilder* os) {
  const rtc::IPAddress& ip = address.ipaddr();
  if (ip.family() == rtc::kAfInet) {
    const uint32_t v4 = ip.v4AddressAsHostOrderInteger();
    *os << (v4 >> 24) << '.' << ((v4 >> 16) & 0xff) << '.'
        << ((v4 >> 8) & 0xff) << '.' << (v4 & 0xff);
    return;
  }
  if (ip.family() == rtc::kAfUnspec && !address.hostname().empty()) {
    *os << address.hostname();
    return;
  }
  *os << ip.ToString();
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

// The transport of a candidate line by its name in any case, up to a NUL
// as a C string would end.
bool ReadProtocol(std::string_view name, cricket::ProtocolType* protocol) {
  name = name.substr(0, name.find('\0'));
  for (int i = 0; i <= cricket::PROTO_LAST; ++i) {
    const cricket::ProtocolType candidate =
        static_cast<cricket::ProtocolType>(i);
    if (EqualsIgnoringAsciiCase(name, cricket::ProtoToString(candidate))) {
      *protocol = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

void BuildCandidateLine(const cricket::Candidate& c, std::string* message) {
  SdpLineBuilder os(message);
  BuildCandidateLine(c, &os);
}

void BuildCandidateLine(const cricket::Candidate& c, SdpLineBuilder* out) {
  const char* type = TypeToLine(c.type());
  if (!type)
    return;
  SdpLineBuilder& os = *out;
  os << "a=candidate:" << c.foundation() << ' ' << c.component() << ' '
     << c.protocol() << ' ' << c.priority() << ' ';
  AppendAddressText(c.address(), &os);
  os << ' ' << c.address().port() << ' ' << kAttributeCandidateTyp << ' '
     << type << ' ';
  if (!c.related_address().IsNil()) {
    os << kAttributeCandidateRaddr << ' ';
    AppendAddressText(c.related_address(), &os);
    os << ' ' << kAttributeCandidateRport << ' '
       << c.related_address().port() << ' ';
  }
  if (c.protocol() == cricket::TCP_PROTOCOL_NAME)
    os << kTcpCandidateType << ' ' << c.tcptype() << ' ';
  os << kAttributeCandidateGeneration << ' ' << c.generation();
  os.End();
}

void BuildCandidateLines(const std::vector<cricket::Candidate>& candidates,
                         std::string* message) {
  SdpLineBuilder os(message);
  for (const cricket::Candidate& c : candidates)
    BuildCandidateLine(c, &os);
}

bool ParseCandidate(std::string_view message,
                    cricket::Candidate* candidate,
                    SdpErrorInfo* error,
                    bool is_raw) {
  const std::string_view text(message);
  // The first line, without the CR of its CR LF.
  const size_t line_end = text.find('\n');
  std::string_view first_view = text.substr(0, line_end);
  if (line_end != std::string_view::npos && !first_view.empty() &&
      first_view.back() == '\r') {
    first_view.remove_suffix(1);
  }
  // Failures name the first line; it is made a text only for them.
  const auto first_line = [first_view] { return std::string(first_view); };
  if (line_end != std::string_view::npos) {
    // One trailing line break (or a run of them) is fine; anything after
    // it is a second line.
    size_t after = line_end + 1;
    while (after < text.size() && text[after] == '\n')
      ++after;
    if (after < text.size())
      return ParseFailed(first_line(), 0, "Expect one line only", error);
  }

  std::string_view line = first_view;
  if (line.substr(0, 2) == "a=")
    line.remove_prefix(2);

  std::string_view attribute_candidate;
  std::string_view candidate_value;
  if (!TokenizeFirst(line, ':', &attribute_candidate, &candidate_value) ||
      attribute_candidate != "candidate") {
    if (is_raw) {
      return ParseFailed(first_line(), 0,
                         "Expect line: candidate:<candidate-str>", error);
    }
    return ParseFailedExpectLine(first_line(), 0, 'a', "candidate", error);
  }

  const LineFields fields(candidate_value, ' ');
  if (fields.size() < kCandidateMinFields ||
      fields[6] != kAttributeCandidateTyp) {
    return ParseFailedExpectMinFieldNum(first_line(), kCandidateMinFields,
                                        error);
  }
  // Numbers are read before anything is stored, each failure naming the
  // line.
  int component_id = 0;
  uint32_t priority = 0;
  int port = 0;
  if (!ReadDecimal(fields[1], &component_id))
    return ParseSdpValue(first_line(), fields[1], &component_id, error);
  if (!ReadDecimal(fields[3], &priority))
    return ParseSdpValue(first_line(), fields[3], &priority, error);
  if (!ReadDecimal(fields[5], &port))
    return ParseSdpValue(first_line(), fields[5], &port, error);
  rtc::SocketAddress address;
  address.SetIP(std::string(fields[4]));
  address.SetPort(port);

  cricket::ProtocolType protocol;
  if (!ReadProtocol(fields[2], &protocol))
    return ParseFailed(first_line(), 0, "Unsupported transport type.", error);

  const char* candidate_type = nullptr;
  const std::string_view type = fields[7];
  if (type == kCandidateHost) {
    candidate_type = cricket::LOCAL_PORT_TYPE;
  } else if (type == kCandidateSrflx) {
    candidate_type = cricket::STUN_PORT_TYPE;
  } else if (type == kCandidateRelay) {
    candidate_type = cricket::RELAY_PORT_TYPE;
  } else {
    return ParseFailed(first_line(), 0, "Unsupported candidate type.", error);
  }

  size_t current_position = kCandidateMinFields;
  rtc::SocketAddress related_address;
  // The related address is optional and comes first when present.
  if (fields.size() >= current_position + 2 &&
      fields[current_position] == kAttributeCandidateRaddr) {
    related_address.SetIP(std::string(fields[++current_position]));
    ++current_position;
  }
  if (fields.size() >= current_position + 2 &&
      fields[current_position] == kAttributeCandidateRport) {
    int related_port = 0;
    const std::string_view port_text = fields[++current_position];
    if (!ReadDecimal(port_text, &related_port))
      return ParseSdpValue(first_line(), port_text, &related_port, error);
    related_address.SetPort(related_port);
    ++current_position;
  }

  std::string_view tcptype;
  if (fields.size() >= current_position + 2 &&
      fields[current_position] == kTcpCandidateType) {
    tcptype = fields[++current_position];
    ++current_position;
    if (tcptype != cricket::TCPTYPE_ACTIVE_STR &&
        tcptype != cricket::TCPTYPE_PASSIVE_STR &&
        tcptype != cricket::TCPTYPE_SIMOPEN_STR) {
      return ParseFailed(first_line(), 0, "Invalid TCP candidate type.",
                         error);
    }
    if (protocol != cricket::PROTO_TCP)
      return ParseFailed(first_line(), 0, "Invalid non-TCP candidate", error);
  }

  // Name and value pairs; a single field left at the end is ignored.
  uint32_t generation = 0;
  std::string_view username;
  std::string_view password;
  for (size_t i = current_position; i + 1 < fields.size(); i += 2) {
    if (fields[i] == kAttributeCandidateGeneration) {
      if (!ReadDecimal(fields[i + 1], &generation))
        return ParseSdpValue(first_line(), fields[i + 1], &generation, error);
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
  candidate->set_username(std::string(username));
  candidate->set_password(std::string(password));
  candidate->set_type(candidate_type);
  candidate->set_network_name(std::string());
  candidate->set_network_type(0);
  candidate->set_generation(generation);
  candidate->set_foundation(std::string(fields[0]));
  candidate->set_related_address(related_address);
  candidate->set_tcptype(std::string(tcptype));
  return true;
}

Destination DefaultDestination(
    const std::vector<const cricket::Candidate*>& candidates,
    int component) {
  Destination destination;
  int current_preference = 0;
  int current_family = rtc::kAfUnspec;
  for (const cricket::Candidate* c : candidates) {
    if (c->component() != component)
      continue;
    if (c->protocol() != cricket::UDP_PROTOCOL_NAME)
      continue;
    const int preference = TypePreference(c->type());
    const int family = c->address().ipaddr().family();
    // IPv4 wins over IPv6; within a family the higher type wins, the first
    // of equal ones stays.
    if ((preference <= current_preference && current_family == family) ||
        (current_family == rtc::kAfInet && family == rtc::kAfInet6)) {
      continue;
    }
    // An address of neither family keeps the type named before.
    if (family == rtc::kAfInet)
      destination.addr_type = "IP4";
    else if (family == rtc::kAfInet6)
      destination.addr_type = "IP6";
    destination.candidate = c;
    current_preference = preference;
    current_family = family;
  }
  return destination;
}

void AppendDestination(const Destination& destination,
                       bool with_port,
                       SdpLineBuilder* os) {
  if (!destination.candidate) {
    if (with_port)
      *os << "9 ";
    *os << "IN IP4 0.0.0.0";
    return;
  }
  const rtc::SocketAddress& address = destination.candidate->address();
  if (with_port)
    *os << address.port() << ' ';
  *os << "IN " << destination.addr_type << ' ';
  AppendAddressText(address, os);
}

void GetDefaultDestination(const std::vector<cricket::Candidate>& candidates,
                           int component,
                           std::string* port,
                           std::string* ip,
                           std::string* addr_type) {
  std::vector<const cricket::Candidate*> pointers;
  pointers.reserve(candidates.size());
  for (const cricket::Candidate& c : candidates)
    pointers.push_back(&c);
  const Destination destination = DefaultDestination(pointers, component);
  *addr_type = destination.addr_type;
  if (!destination.candidate) {
    *port = "9";
    *ip = "0.0.0.0";
    return;
  }
  *port = std::to_string(destination.candidate->address().port());
  ip->clear();
  SdpLineBuilder os(ip);
  AppendAddressText(destination.candidate->address(), &os);
  os.Flush();
}

}  // namespace webrtc

#pragma once

// One negotiated RTP header extension: its URI and the local id carried in
// packets.

#include <stdint.h>

#include <sstream>
#include <string>
#include <vector>

namespace cricket {

struct RtpHeaderExtension {
  RtpHeaderExtension() : id(0) {}
  RtpHeaderExtension(const std::string& u, int32_t i) : uri(u), id(i) {}

  bool operator==(const RtpHeaderExtension& ext) const {
    return id == ext.id && uri == ext.uri;
  }
  bool operator!=(const RtpHeaderExtension& ext) const {
    return !(*this == ext);
  }

  std::string ToString() const {
    std::ostringstream os;
    os << "{uri: " << uri << ", id: " << id << "}";
    return os.str();
  }

  std::string uri;
  int32_t id;
};

typedef std::vector<RtpHeaderExtension> RtpHeaderExtensions;

}  // namespace cricket

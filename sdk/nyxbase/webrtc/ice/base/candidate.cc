/*
 * Builds ICE candidates, compares them and turns them into text. Both constructors draw a fresh
 * random id, so two candidates made from the same values still differ in id, while a copy keeps
 * the id of its source. The two public text methods share ToStringImpl and differ only in whether
 * the password is appended.
 */
#include "webrtc/ice/base/candidate.h"

#include <sstream>

#include "webrtc/base/helpers.h"

namespace cricket {

namespace {
const size_t kCandidateIdLength = 8;
}

Candidate::Candidate()
    : id_(rtc::CreateRandomString(kCandidateIdLength)),
      component_(0),
      priority_(0),
      network_type_(0),
      generation_(0) {}

Candidate::Candidate(int component,
                     const std::string& protocol,
                     const rtc::SocketAddress& address,
                     uint32_t priority,
                     const std::string& username,
                     const std::string& password,
                     const std::string& type,
                     uint32_t generation,
                     const std::string& foundation)
    : id_(rtc::CreateRandomString(kCandidateIdLength)),
      component_(component),
      protocol_(protocol),
      address_(address),
      priority_(priority),
      username_(username),
      password_(password),
      type_(type),
      network_type_(0),
      generation_(generation),
      foundation_(foundation) {}

Candidate::~Candidate() {}

bool Candidate::IsEquivalent(const Candidate& c) const {
  // |tcptype_| is left out as well, so two candidates that differ only there count as equivalent.
  // The password is compared, so a candidate whose password is still empty does not match the same
  // one with it filled in.
  return component_ == c.component_ && protocol_ == c.protocol_ &&
         address_ == c.address_ && username_ == c.username_ &&
         password_ == c.password_ && type_ == c.type_ &&
         generation_ == c.generation_ && foundation_ == c.foundation_ &&
         related_address_ == c.related_address_;
}

std::string Candidate::ToString(bool sensitive) const {
  return ToStringImpl(sensitive, false);
}

std::string Candidate::ToStringInternal(bool sensitive) const {
  return ToStringImpl(sensitive, true);
}

std::string Candidate::ToStringImpl(bool sensitive, bool with_password) const {
  std::ostringstream ost;
  std::string address =
      sensitive ? address_.ToSensitiveString() : address_.ToString();
  std::string related = sensitive ? related_address_.ToSensitiveString()
                                  : related_address_.ToString();
  // Id, generation, network fields and |tcptype_| are not in the text: candidates that differ only
  // in those give equal strings, also as a comparison key.
  ost << "Cand[" << foundation_ << ":" << component_ << ":" << protocol_ << ":"
      << priority_ << ":" << address << ":" << type_ << ":" << related << ":"
      << username_;
  if (with_password)
    ost << ":" << password_;
  ost << "]";
  return ost.str();
}

}  // namespace cricket

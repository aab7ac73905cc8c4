#pragma once

// One ICE candidate, a value copied freely.

#include <stdint.h>

#include <string>

#include "webrtc/base/socketaddress.h"

namespace cricket {

class Candidate {
 public:
  // A new 8-character id; everything else empty or 0.
  Candidate();
  // The given values, a new id, no network, no related address.
  Candidate(int component,
            const std::string& protocol,
            const rtc::SocketAddress& address,
            uint32_t priority,
            const std::string& username,
            const std::string& password,
            const std::string& type,
            uint32_t generation,
            const std::string& foundation);
  Candidate(const Candidate&) = default;
  Candidate& operator=(const Candidate&) = default;
  Candidate(Candidate&&) = default;
  Candidate& operator=(Candidate&&) = default;
  ~Candidate();

  const std::string& id() const { return id_; }
  void set_id(const std::string& id) { id_ = id; }
  int component() const { return component_; }
  void set_component(int component) { component_ = component; }
  const std::string& protocol() const { return protocol_; }
  void set_protocol(const std::string& protocol) { protocol_ = protocol; }
  const rtc::SocketAddress& address() const { return address_; }
  void set_address(const rtc::SocketAddress& address) { address_ = address; }
  uint32_t priority() const { return priority_; }
  void set_priority(uint32_t priority) { priority_ = priority; }
  const std::string& username() const { return username_; }
  void set_username(const std::string& username) { username_ = username; }
  const std::string& password() const { return password_; }
  void set_password(const std::string& password) { password_ = password; }
  const std::string& type() const { return type_; }
  void set_type(const std::string& type) { type_ = type; }
  const std::string& network_name() const { return network_name_; }
  void set_network_name(const std::string& name) { network_name_ = name; }
  int32_t network_type() const { return network_type_; }
  void set_network_type(int32_t type) { network_type_ = type; }
  uint32_t generation() const { return generation_; }
  void set_generation(uint32_t generation) { generation_ = generation; }
  const std::string& foundation() const { return foundation_; }
  void set_foundation(const std::string& foundation) {
    foundation_ = foundation;
  }
  const rtc::SocketAddress& related_address() const {
    return related_address_;
  }
  void set_related_address(const rtc::SocketAddress& address) {
    related_address_ = address;
  }
  const std::string& tcptype() const { return tcptype_; }
  void set_tcptype(const std::string& tcptype) { tcptype_ = tcptype; }

  // Equal in everything that identifies the candidate on the wire: id,
  // priority and the network fields are not compared.
  bool IsEquivalent(const Candidate& c) const;

  // The log text; never carries the password. With |sensitive| the
  // addresses are in their log form.
  std::string ToString(bool sensitive = true) const;
  // The log text with the password: a key for comparing remote candidates
  // as a whole, never to be logged.
  std::string ToStringInternal(bool sensitive) const;

 private:
  std::string ToStringImpl(bool sensitive, bool with_password) const;

  std::string id_;
  int32_t component_;
  std::string protocol_;
  rtc::SocketAddress address_;
  uint32_t priority_;
  std::string username_;
  std::string password_;
  std::string type_;
  std::string network_name_;
  int32_t network_type_;
  uint32_t generation_;
  std::string foundation_;
  rtc::SocketAddress related_address_;
  std::string tcptype_;
};

}  // namespace cricket

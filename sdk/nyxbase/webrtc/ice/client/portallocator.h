/*
 * Splits gathering into a long-lived settings holder and sessions made from it. CreateSession
 * hands over to a subclass's CreateSessionInternal, and the resulting session reports ports,
 * candidates and completion through its sigslot signals. The base classes only store values and do
 * no gathering themselves. A session keeps its own copy of the flags, so later changes to the
 * allocator's flags do not reach it.
 */
#pragma once

// The local side of ICE as the channel sees it: an allocator holds the
// configuration (flags, proxy, port range, step delay, candidate filter,
// origin) and makes one session per channel that gathers ports and
// candidates and says when it is done.

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/base/proxyinfo.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/port.h"

namespace cricket {

// Single bits to be combined with OR. A mix of senses: the DISABLE bits take something away when
// set and the ENABLE bits add something, so a value of 0 leaves every DISABLE and every ENABLE
// option off.
enum PortAllocatorFlags : uint32_t {
  PORTALLOCATOR_DISABLE_UDP = 0x01,
  PORTALLOCATOR_DISABLE_STUN = 0x02,
  PORTALLOCATOR_DISABLE_RELAY = 0x04,
  PORTALLOCATOR_DISABLE_TCP = 0x08,
  PORTALLOCATOR_ENABLE_SHAKER = 0x10,
  PORTALLOCATOR_ENABLE_IPV6 = 0x40,
  PORTALLOCATOR_ENABLE_SHARED_UFRAG = 0x80,
  PORTALLOCATOR_ENABLE_SHARED_SOCKET = 0x100,
  PORTALLOCATOR_ENABLE_STUN_RETRANSMIT_ATTRIBUTE = 0x200,
  PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION = 0x400,
};

const uint32_t kDefaultStepDelay = 1000;
// The four DISABLE bits for UDP, STUN, relay and TCP together: 0x01 | 0x02 | 0x04 | 0x08 = 0x0F.
const uint32_t kDisableAllPhases = PORTALLOCATOR_DISABLE_UDP |
                                   PORTALLOCATOR_DISABLE_STUN |
                                   PORTALLOCATOR_DISABLE_RELAY |
                                   PORTALLOCATOR_DISABLE_TCP;

class PortAllocatorSession : public sigslot::has_slots<> {
 public:
  PortAllocatorSession(const std::string& content_name,
                       int component,
                       const std::string& ice_ufrag,
                       const std::string& ice_pwd,
                       uint32_t flags);
  ~PortAllocatorSession() override {}

  uint32_t flags() const { return flags_; }
  // Does not revisit the credentials: username_ and password_ were settled from the constructor's
  // flags, so setting the shared-ufrag bit here leaves them empty.
  void set_flags(uint32_t flags) { flags_ = flags; }
  const std::string& content_name() const { return content_name_; }
  int component() const { return component_; }

  virtual void StartGettingPorts() = 0;
  virtual void StopGettingPorts() = 0;
  virtual bool IsGettingPorts() = 0;
  virtual uint32_t generation() { return generation_; }
  virtual void set_generation(uint32_t generation) { generation_ = generation; }

  // sigslot calls only the slots connected at the moment of emission and replays nothing, so
  // listeners must connect before StartGettingPorts.
  sigslot::signal2<PortAllocatorSession*, PortInterface*> SignalPortReady;
  sigslot::signal2<PortAllocatorSession*, const std::vector<Candidate>&>
      SignalCandidatesReady;
  sigslot::signal1<PortAllocatorSession*> SignalCandidatesAllocationDone;

 protected:
  // Empty unless the channel's credentials are shared with the ports.
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }

  std::string content_name_;
  int component_;

 private:
  uint32_t flags_;
  uint32_t generation_;
  std::string username_;
  std::string password_;
};

class PortAllocator : public sigslot::has_slots<> {
 public:
  PortAllocator() {}
  ~PortAllocator() override {}

  PortAllocatorSession* CreateSession(const std::string& sid,
                                      const std::string& content_name,
                                      int component,
                                      const std::string& ice_ufrag,
                                      const std::string& ice_pwd);

  uint32_t flags() const { return flags_; }
  void set_flags(uint32_t flags) { flags_ = flags; }
  const std::string& user_agent() const { return agent_; }
  const rtc::ProxyInfo& proxy() const { return proxy_; }
  void set_proxy(const std::string& agent, const rtc::ProxyInfo& proxy) {
    agent_ = agent;
    proxy_ = proxy;
  }
  int min_port() const { return min_port_; }
  int max_port() const { return max_port_; }
  // Checks only the order of the bounds. Equal bounds pass, so 5000 and 5000 gives a range of one
  // port, while 5001 and 5000 returns false and leaves the earlier range in place.
  bool SetPortRange(int min_port, int max_port) {
    if (min_port > max_port)
      return false;
    min_port_ = min_port;
    max_port_ = max_port;
    return true;
  }
  uint32_t step_delay() const { return step_delay_; }
  void set_step_delay(uint32_t delay) { step_delay_ = delay; }
  bool allow_tcp_listen() const { return allow_tcp_listen_; }
  void set_allow_tcp_listen(bool allow) { allow_tcp_listen_ = allow; }
  uint32_t candidate_filter() const { return candidate_filter_; }
  // Accepts any mask and returns true; there is no refusal to handle in this implementation.
  bool set_candidate_filter(uint32_t filter) {
    candidate_filter_ = filter;
    return true;
  }
  const std::string& origin() const { return origin_; }
  void set_origin(const std::string& origin) { origin_ = origin; }

  // The allocator's flags are not among the arguments, so an implementation that wants them in the
  // session has to read flags() and pass them to the session's constructor.
  virtual PortAllocatorSession* CreateSessionInternal(
      const std::string& content_name,
      int component,
      const std::string& ice_ufrag,
      const std::string& ice_pwd) = 0;
  virtual void RefreshNetworks() = 0;

 private:
  uint32_t flags_ = 0;
  std::string agent_;
  rtc::ProxyInfo proxy_;
  int min_port_ = 0;
  int max_port_ = 0;
  uint32_t step_delay_ = kDefaultStepDelay;
  bool allow_tcp_listen_ = true;
  uint32_t candidate_filter_ = CF_ALL;
  std::string origin_;
};

}  // namespace cricket

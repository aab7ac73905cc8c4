/*
 * Files remote candidates by host and hands them to the listener once they carry an address. A
 * numeric candidate is reported in the call that brings it; a named one whose address is not yet
 * known waits for a resolver, whose completion rewrites the filed candidate and reports it. Three
 * maps under one lock carry this: the candidates by key, the known addresses by host, and the
 * resolvers by host. Resolvers are set up under the lock but started after it is released, and
 * every report leaves through one function that picks the thread.
 */
#include "src/nyxbase/peerconnection/remoteicemanagerimpl.h"

#include <utility>
#include <vector>

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/ipaddress.h"
#include "webrtc/base/nethelpers.h"

namespace rtcimp {

namespace {

constexpr int kInvalidArgument = 1008;

// "RemoteICEManagerImpl::<operation>: " starts every line of the manager.
#define ICELOG(sev, op) RTLOG(sev) << "RemoteICEManagerImpl::" op ": "
#define THIS_TEXT " this=" << static_cast<const void*>(this)

// Empty for an address without an IP, which OnResolveAddress takes as a failed lookup.
std::string IpText(const rtc::SocketAddress& addr) {
  return addr.ipaddr().family() == 0 ? std::string() : addr.ipaddr().ToString();
}

std::string CandidateText(const webrtc::SdpIceCandidate& candidate) {
  std::string text;
  candidate.ToString(&text);
  return text;
}

}  // namespace

RemoteICEManager::RemoteICEManager() {}
RemoteICEManager::RemoteICEManager(const RemoteICEManager&) {}
RemoteICEManager& RemoteICEManager::operator=(const RemoteICEManager&) {
  return *this;
}
RemoteICEManager::~RemoteICEManager() {}

RemoteICEManager* RemoteICEManager::create() {
  return new RemoteICEManagerImpl();
}

RemoteICEManagerImpl::RemoteICEManagerImpl() {
  ICELOG(LS_INFO, "RemoteICEManagerImpl") << THIS_TEXT;
}

RemoteICEManagerImpl::~RemoteICEManagerImpl() {
  ICELOG(LS_INFO, "~RemoteICEManagerImpl") << THIS_TEXT;
  std::map<std::string, Resolver> resolvers;
  {
    // An operation under way on another thread ends first.
    rtc::CritScope hold(&lock_);
    resolvers.swap(resolver_map);
    candidate_map.clear();
    ip_map.clear();
  }
  for (auto& entry : resolvers) {
    // Disconnected first, so a lookup that ends later does not call into the deleted manager.
    // Destroy(false) does not wait for a lookup still running.
    entry.second.resolver->SignalDone.disconnect(this);
    entry.second.resolver->Destroy(false);
  }
}

void RemoteICEManagerImpl::setListener(Listener* listener) {
  ICELOG(LS_INFO, "setListener") << "listener=" << listener << THIS_TEXT;
  rtc::CritScope hold(&lock_);
  listener_ = listener;
}

void RemoteICEManagerImpl::setCallbackThread(rtcbase::RtThread* thread) {
  ICELOG(LS_INFO, "setCallbackThread") << "thread=" << thread << THIS_TEXT;
  rtc::CritScope hold(&lock_);
  callback_thread_ = thread;
}

void RemoteICEManagerImpl::setCallbackEnable(bool enable) {
  ICELOG(LS_INFO, "setCallbackEnable") << "enable=" << enable << THIS_TEXT;
  rtc::CritScope hold(&lock_);
  callback_enable_ = enable;
}

bool RemoteICEManagerImpl::callbackEnable() {
  rtc::CritScope hold(&lock_);
  ICELOG(LS_INFO, "callbackEnable")
      << "callback_enable_=" << callback_enable_ << THIS_TEXT;
  return callback_enable_;
}

// Under the lock as well: the table may be growing on another thread.
bool RemoteICEManagerImpl::hasHostResolver() {
  rtc::CritScope hold(&lock_);
  ICELOG(LS_INFO, "hasHostResolver")
      << "resolver_map size=" << resolver_map.size() << THIS_TEXT;
  return !resolver_map.empty();
}

int RemoteICEManagerImpl::setRemoteHost(const std::string& host) {
  ICELOG(LS_INFO, "setRemoteHost") << "host=" << host << THIS_TEXT;
  if (host.empty()) {
    ICELOG(LS_WARNING, "setRemoteHost") << "invalid host=" << host << THIS_TEXT;
    return kInvalidArgument;
  }
  rtc::AsyncResolver* resolver = nullptr;
  rtc::SocketAddress addr(host, 0);
  {
    rtc::CritScope hold(&lock_);
    // Once a host is stored, another one is refused: after media.test, localhost gets 1008. A
    // named candidate stores its host too, so the comparison is with whichever came last.
    if (!remote_host.empty() && remote_host != host) {
      ICELOG(LS_WARNING, "setRemoteHost")
          << "not equ! remote_host" << remote_host << ",host=" << host
          << THIS_TEXT;
      return kInvalidArgument;
    }
    // One resolver for a host, kept after its lookup ends; asking again starts nothing and still
    // returns 0.
    if (resolver_map.count(host))
      return 0;
    remote_host = host;
    if (!addr.IsUnresolvedIP()) {
      ICELOG(LS_INFO, "setRemoteHost")
          << "is resolved host. host=" << host << THIS_TEXT;
      return kInvalidArgument;
    }
    ICELOG(LS_INFO, "setRemoteHost")
        << "unresolved host. now resolving... host=" << host << THIS_TEXT;
    resolver = createResolver(host);
  }
  resolver->Start(addr);
  return 0;
}

int RemoteICEManagerImpl::setRemoteICECandidate(const std::string& mid,
                                                int32_t mlineIndex,
                                                const std::string& candidate) {
  ICELOG(LS_INFO, "setRemoteICECandidate")
      << "sdpMid=" << mid << ", sdpMLineIndex=" << mlineIndex
      << ", candidate=" << candidate << THIS_TEXT;
  std::string line;
  rtc::AsyncResolver* resolver = nullptr;
  rtc::SocketAddress lookup;
  {
    rtc::CritScope hold(&lock_);
    std::unique_ptr<webrtc::SdpIceCandidate> parsed(
        new webrtc::SdpIceCandidate(mid, mlineIndex));
    if (!parsed->Initialize(candidate, nullptr)) {
      ICELOG(LS_WARNING, "setRemoteICECandidate")
          << "unreadable candidate=" << candidate << THIS_TEXT;
      return 0;
    }
    const rtc::SocketAddress& addr = parsed->candidate().address();
    const std::string name =
        addr.hostname().empty() ? IpText(addr) : addr.hostname();
    std::string key;
    if (addr.IsUnresolvedIP()) {
      if (name != remote_host)
        remote_host = name;
      auto known = ip_map.find(name);
      if (known != ip_map.end()) {
        cricket::Candidate rewritten = parsed->candidate();
        rtc::SocketAddress resolved(known->second, addr.port());
        rewritten.set_address(resolved);
        parsed->SetCandidate(rewritten);
        line = CandidateText(*parsed);
      } else if (!resolver_map.count(name)) {
        // A name whose resolver exists gets no second one; the candidate is just filed, and a
        // lookup under way reports whichever is filed when it ends.
        resolver = createResolver(name);
        lookup = addr;
      }
      key = name;
    } else {
      for (const auto& entry : ip_map) {
        if (entry.first == name || entry.second == name) {
          key = entry.first;
          break;
        }
      }
      if (key.empty()) {
        ip_map[name] = name;
        key = name;
      }
      line = CandidateText(*parsed);
    }
    // A later candidate of the same key replaces the earlier one.
    candidate_map[key] = std::move(parsed);
  }
  if (resolver)
    resolver->Start(lookup);
  if (!line.empty())
    Callback_onRemoteICEReady(mid, mlineIndex, line);
  return 0;
}

rtc::AsyncResolver* RemoteICEManagerImpl::createResolver(
    const std::string& host) {
  // The caller holds the lock and must start the resolver afterwards. SignalDone is connected
  // before that, so the end of the lookup cannot be missed, and running is set already so that
  // changeNetwork leaves this resolver alone until it reports.
  Resolver& slot = resolver_map[host];
  slot.resolver = new rtc::AsyncResolver();
  slot.resolver->SignalDone.connect(this,
                                    &RemoteICEManagerImpl::OnResolveAddress);
  slot.running = true;
  return slot.resolver;
}

void RemoteICEManagerImpl::OnResolveAddress(
    rtc::AsyncResolverInterface* reporter) {
  std::string mid;
  int32_t mlineIndex = 0;
  std::string line;
  {
    rtc::CritScope hold(&lock_);
    rtc::AsyncResolver* resolver = nullptr;
    for (auto& entry : resolver_map) {
      if (entry.second.resolver == reporter) {
        resolver = entry.second.resolver;
        entry.second.running = false;
      }
    }
    if (!resolver)
      return;
    rtc::SocketAddress resolved;
    const bool found = resolver->GetResolvedAddress(rtc::kAfInet6, &resolved);
    const std::string host = resolver->address().hostname();
    const std::string ip = found ? IpText(resolved) : std::string();
    if (resolver->GetError() != 0 || ip.empty()) {
      ICELOG(LS_WARNING, "OnResolveAddress")
          << "resolve failed. host=" << host
          << ", error=" << resolver->GetError() << THIS_TEXT;
      // Leaves before the candidates and known addresses are touched: a candidate waiting for this
      // host stays filed without an address and is not reported.
      return;
    }
    ICELOG(LS_INFO, "OnResolveAddress")
        << "host = " << host << ", ip = " << ip << ",ip_map=" << ip_map.size()
        << THIS_TEXT;
    std::map<std::string, std::unique_ptr<webrtc::SdpIceCandidate>> taken;
    taken.swap(candidate_map);
    ip_map.clear();
    // The resolved address goes to the candidate of this host name only:
    // numeric candidates keep theirs, and candidates of another name wait
    // for their own lookup. The host's own candidate is placed first, so a
    // numeric candidate of the same address cannot take its key.
    auto own = taken.find(host);
    if (own != taken.end()) {
      applyResolvedAddress(std::move(own->second), resolved, host, ip);
      taken.erase(own);
    }
    for (auto& entry : taken) {
      const std::string& key = entry.first;
      const rtc::SocketAddress& addr = entry.second->candidate().address();
      if (key == ip) {
        applyResolvedAddress(std::move(entry.second), resolved, host, ip);
        continue;
      }
      if (!addr.IsUnresolvedIP())
        ip_map.emplace(key, IpText(addr));
      candidate_map[key] = std::move(entry.second);
    }
    ip_map.erase(ip);
    // Set also when no candidate was filed, as after setRemoteHost alone: the first candidate of
    // the host is then rewritten at once.
    ip_map[host] = ip;
    auto filed = candidate_map.find(host);
    if (filed == candidate_map.end()) {
      ICELOG(LS_INFO, "OnResolveAddress")
          << "no remoteCandidate found. host=" << host << THIS_TEXT;
      return;
    }
    mid = filed->second->sdp_mid();
    mlineIndex = filed->second->sdp_mline_index();
    line = CandidateText(*filed->second);
  }
  Callback_onRemoteICEReady(mid, mlineIndex, line);
}

void RemoteICEManagerImpl::applyResolvedAddress(
    std::unique_ptr<webrtc::SdpIceCandidate> candidate,
    const rtc::SocketAddress& resolved,
    const std::string& host,
    const std::string& ip) {
  if (!candidate_map.count(host)) {
    cricket::Candidate rewritten = candidate->candidate();
    rtc::SocketAddress addr(resolved);
    addr.SetPort(rewritten.address().port());
    rewritten.set_address(addr);
    candidate->SetCandidate(rewritten);
    candidate_map[host] = std::move(candidate);
  }
  ip_map[host] = ip;
}

void RemoteICEManagerImpl::changeNetwork() {
  std::string hosts;
  size_t count = 0;
  std::vector<std::pair<rtc::AsyncResolver*, rtc::SocketAddress>> restarts;
  {
    rtc::CritScope hold(&lock_);
    count = resolver_map.size();
    for (auto& entry : resolver_map) {
      Resolver& slot = entry.second;
      rtc::SocketAddress last;
      // A lookup under way ends as it would have; one that failed has no
      // address to start from and waits for the next candidate of its host.
      if (slot.running || slot.resolver->GetError() != 0 ||
          !slot.resolver->GetResolvedAddress(rtc::kAfInet6, &last)) {
        continue;
      }
      hosts += last.hostname() + ",";
      // Set under the lock, before the start, so a second changeNetwork does not restart the same
      // resolver.
      slot.running = true;
      restarts.emplace_back(slot.resolver, last);
    }
  }
  for (auto& restart : restarts)
    restart.first->Start(restart.second);
  ICELOG(LS_INFO, "changeNetwork")
      << "resolver_map size=" << count << ",hosts=" << hosts << THIS_TEXT;
}

void RemoteICEManagerImpl::getResolvedCandidateByListener() {
  // Held for the whole walk, while the function called below takes the lock again, so lock_ has to
  // be re-entrant.
  rtc::CritScope hold(&lock_);
  ICELOG(LS_INFO, "getResolvedCandidateByListener")
      << "candidate_map size = " << candidate_map.size() << THIS_TEXT;
  for (const auto& entry : candidate_map) {
    // A name still waiting for its address is of no use to the listener.
    if (entry.second->candidate().address().IsUnresolvedIP())
      continue;
    Callback_onRemoteICEReady(entry.second->sdp_mid(),
                              entry.second->sdp_mline_index(),
                              CandidateText(*entry.second));
  }
}

void RemoteICEManagerImpl::Callback_onRemoteICEReady(
    const std::string& mid,
    int32_t mlineIndex,
    const std::string& candidate) {
  Listener* listener;
  rtcbase::RtThread* thread;
  {
    rtc::CritScope hold(&lock_);
    listener = listener_;
    thread = callback_thread_;
    // A report dropped here is not queued; the candidate stays filed for
    // getResolvedCandidateByListener. The flag is read before posting only, so switching callbacks
    // off does not recall a report already posted.
    if (!listener_ || !callback_enable_) {
      ICELOG(LS_WARNING, "Callback_onRemoteICEReady")
          << "listener_=" << listener_
          << ",callback_enable_=" << (callback_enable_ ? 1 : 0) << THIS_TEXT;
      return;
    }
  }
  // On the callback thread itself the listener is called directly; otherwise the report is posted,
  // and the listener has to stay alive until it has run.
  if (!thread || thread->isCurrent()) {
    listener->onRemoteICEReady(mid, mlineIndex, candidate);
    return;
  }
  // The closure needs the listener only: it may run after the manager is
  // gone.
  invoker_.InvokeAsync<void>(thread, [listener, mid, mlineIndex, candidate] {
    listener->onRemoteICEReady(mid, mlineIndex, candidate);
  });
}

}  // namespace rtcimp

#include "webrtc/base/network.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/thread.h"

namespace rtc {

namespace {

const int kHighestNetworkPreference = 127;

// UTF-8 to UTF-16 for interface names (bytes on Linux, text on the
// adapter record); a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& in) {
  std::u16string out;
  size_t i = 0;
  while (i < in.size()) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else {
      size_t extra = 0;
      if (c >= 0xC2 && c <= 0xDF)
        extra = 1;
      else if (c >= 0xE0 && c <= 0xEF)
        extra = 2;
      else if (c >= 0xF0 && c <= 0xF4)
        extra = 3;
      if (extra > 0 && i + extra < in.size()) {
        uint32_t v = c & (0x3F >> extra);
        bool ok = true;
        for (size_t k = 1; ok && k <= extra; ++k) {
          const unsigned char cc = static_cast<unsigned char>(in[i + k]);
          ok = (cc & 0xC0) == 0x80;
          v = (v << 6) | (cc & 0x3F);
        }
        const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (ok && v >= kMin[extra] && v <= 0x10FFFF &&
            !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
          len = extra + 1;
        }
      }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

int PrefixLengthOfMask(const uint8_t* mask, size_t size) {
  int length = 0;
  for (size_t i = 0; i < size; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      if ((mask[i] >> bit) & 1)
        ++length;
      else
        return length;
    }
  }
  return length;
}

// The network order inside a merge: keys that are equal end up side by
// side, in the order they were enumerated (the sort is stable).
bool CompareNetworks(const Network* a, const Network* b) {
  if (a->name() != b->name())
    return a->name() < b->name();
  if (a->prefix_length() != b->prefix_length())
    return a->prefix_length() < b->prefix_length();
  return a->prefix() < b->prefix();
}

bool IsLinkLocalV4(const IPAddress& ip) {
  return ip.family() == kAfInet &&
         (ip.v4AddressAsHostOrderInteger() >> 16) == 0xA9FE;  // 169.254/16
}

AdapterType AdapterTypeOfIfType(int32_t if_type) {
  return if_type == kIfTypeSoftwareLoopback ? ADAPTER_TYPE_LOOPBACK
                                            : ADAPTER_TYPE_UNKNOWN;
}

}  // namespace

std::string AdapterTypeToString(AdapterType type) {
  switch (type) {
    case ADAPTER_TYPE_UNKNOWN:
      return "Unknown";
    case ADAPTER_TYPE_ETHERNET:
      return "Ethernet";
    case ADAPTER_TYPE_WIFI:
      return "Wifi";
    case ADAPTER_TYPE_CELLULAR:
      return "Cellular";
    case ADAPTER_TYPE_VPN:
      return "VPN";
    case ADAPTER_TYPE_LOOPBACK:
      return "Loopback";
  }
  return std::string();
}

std::string MakeNetworkKey(const std::string& name,
                           const IPAddress& prefix,
                           int prefix_length) {
  return name + "%" + prefix.ToString() + "/" + std::to_string(prefix_length);
}

// System adapters

LinkKind ReadLinkKind(const std::string& interface_name) {
  LinkKind kind;
  // A name is one path component; anything else is no interface of ours.
  if (interface_name.empty() || interface_name == "." ||
      interface_name == ".." || interface_name.find('/') != std::string::npos) {
    return kind;
  }
  const std::string dir = "/sys/class/net/" + interface_name;
  std::ifstream type_file(dir + "/type");
  int type = -1;
  if (type_file >> type)
    kind.arphrd_type = type;
  struct stat st;
  kind.wireless = stat((dir + "/wireless").c_str(), &st) == 0;
  return kind;
}

int32_t IfTypeFromLinkKind(const LinkKind& kind) {
  switch (kind.arphrd_type) {
    case ARPHRD_LOOPBACK:
      return kIfTypeSoftwareLoopback;
    case ARPHRD_ETHER:
      return kind.wireless ? kIfTypeIeee80211 : kIfTypeEthernet;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
      return kIfTypeIeee80211;
    case ARPHRD_PPP:
      return kIfTypePpp;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_NONE:  // tun devices and WireGuard
      return kIfTypeTunnel;
  }
  return kIfTypeOther;
}

std::vector<AdapterInfo> AdaptersFromIfAddrs(
    const struct ifaddrs* list,
    LinkKind (*link_kind)(const std::string& interface_name)) {
  std::vector<AdapterInfo> adapters;
  std::map<std::string, size_t> index_of;
  for (const struct ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr)
      continue;
    const std::string name = entry->ifa_name;
    auto found = index_of.find(name);
    if (found == index_of.end()) {
      AdapterInfo adapter;
      adapter.description = Utf8ToUtf16(name);
      LinkKind kind = link_kind ? link_kind(name) : LinkKind();
      if (kind.arphrd_type < 0 && (entry->ifa_flags & IFF_LOOPBACK))
        kind.arphrd_type = ARPHRD_LOOPBACK;
      adapter.if_type = IfTypeFromLinkKind(kind);
      // Operational status: up, and the link has a carrier.
      adapter.up =
          (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
      found = index_of.emplace(name, adapters.size()).first;
      adapters.push_back(adapter);
    }
    AdapterInfo& adapter = adapters[found->second];
    const sockaddr* addr = entry->ifa_addr;
    if (addr == nullptr)
      continue;
    AdapterInfo::Address address;
    int length = 0;
    if (addr->sa_family == AF_INET) {
      const sockaddr_in* a4 = reinterpret_cast<const sockaddr_in*>(addr);
      address.ip = IPAddress(a4->sin_addr);
      length = 32;
      if (entry->ifa_netmask && entry->ifa_netmask->sa_family == AF_INET) {
        const sockaddr_in* m4 =
            reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
        length = PrefixLengthOfMask(
            reinterpret_cast<const uint8_t*>(&m4->sin_addr), 4);
      }
    } else if (addr->sa_family == AF_INET6) {
      const sockaddr_in6* a6 = reinterpret_cast<const sockaddr_in6*>(addr);
      address.ip = IPAddress(a6->sin6_addr);
      address.scope_id = static_cast<int>(a6->sin6_scope_id);
      length = 128;
      if (entry->ifa_netmask && entry->ifa_netmask->sa_family == AF_INET6) {
        const sockaddr_in6* m6 =
            reinterpret_cast<const sockaddr_in6*>(entry->ifa_netmask);
        length = PrefixLengthOfMask(
            reinterpret_cast<const uint8_t*>(&m6->sin6_addr), 16);
      }
    } else {
      continue;  // the link itself (AF_PACKET): flags only
    }
    adapter.unicast.push_back(address);
    AdapterInfo::Prefix prefix;
    prefix.prefix = TruncateIP(address.ip, length);
    prefix.length = length;
    const bool known = std::any_of(
        adapter.prefixes.begin(), adapter.prefixes.end(),
        [&prefix](const AdapterInfo::Prefix& p) {
          return p.length == prefix.length && p.prefix == prefix.prefix;
        });
    if (!known)
      adapter.prefixes.push_back(prefix);
  }
  return adapters;
}

bool SystemAdapterSource::GetAdapters(std::vector<AdapterInfo>* adapters) {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return false;
  *adapters = AdaptersFromIfAddrs(list, &ReadLinkKind);
  freeifaddrs(list);
  return true;
}

// NetworkManager

NetworkManager::NetworkManager() {}

NetworkManager::~NetworkManager() {}

// NetworkManagerBase

NetworkManagerBase::NetworkManagerBase()
    : max_ipv6_networks_(5), ipv6_enabled_(true) {}

NetworkManagerBase::~NetworkManagerBase() {
  for (const auto& kv : networks_map_)
    delete kv.second;
}

void NetworkManagerBase::GetNetworks(NetworkList* networks) const {
  networks->clear();
  int ipv6_networks = 0;
  for (Network* network : networks_) {
    if (network->prefix().family() == kAfInet6) {
      if (ipv6_networks >= max_ipv6_networks_)
        continue;
      ++ipv6_networks;
    }
    networks->push_back(network);
  }
}

void NetworkManagerBase::GetAnyAddressNetworks(NetworkList* networks) {
  if (!ipv4_any_address_network_) {
    const IPAddress ipv4_any(INADDR_ANY);
    ipv4_any_address_network_.reset(new Network("any", "any", ipv4_any, 0));
    ipv4_any_address_network_->AddIP(InterfaceAddress(ipv4_any));
  }
  networks->push_back(ipv4_any_address_network_.get());
  if (ipv6_enabled()) {
    if (!ipv6_any_address_network_) {
      const IPAddress ipv6_any(in6addr_any);
      ipv6_any_address_network_.reset(new Network("any", "any", ipv6_any, 0));
      ipv6_any_address_network_->AddIP(InterfaceAddress(ipv6_any));
    }
    networks->push_back(ipv6_any_address_network_.get());
  }
}

void NetworkManagerBase::MergeNetworkList(const NetworkList& new_networks,
                                          bool* changed) {
  // A network the map holds is never deleted: ports point to it.
  auto discard = [this](Network* network) {
    auto kept = networks_map_.find(network->key());
    if (kept == networks_map_.end() || kept->second != network)
      delete network;
  };

  NetworkList list(new_networks);
  std::stable_sort(list.begin(), list.end(), CompareNetworks);
  *changed = list.size() != networks_.size();

  struct Group {
    Network* network;
    std::vector<InterfaceAddress> ips;
  };
  std::map<std::string, Group> groups;
  for (Network* network : list) {
    auto found = groups.find(network->key());
    if (found == groups.end()) {
      groups.emplace(network->key(), Group{network, network->GetIPs()});
      continue;
    }
    Group& group = found->second;
    const std::vector<InterfaceAddress>& ips = network->GetIPs();
    group.ips.insert(group.ips.end(), ips.begin(), ips.end());
    if (network != group.network)
      discard(network);
  }

  NetworkList merged;
  for (auto& kv : groups) {
    Group& group = kv.second;
    auto existing = networks_map_.find(kv.first);
    if (existing == networks_map_.end()) {
      networks_map_[kv.first] = group.network;
      group.network->SetIPs(group.ips, false);
      merged.push_back(group.network);
      *changed = true;
    } else {
      Network* kept = existing->second;
      *changed = kept->SetIPs(group.ips, *changed);
      merged.push_back(kept);
      if (group.network != kept)
        delete group.network;
    }
  }
  networks_ = merged;

  // The order is kept even when nothing changed, so that the networks a
  // client is given (the IPv6 cap) do not shift between updates.
  std::sort(networks_.begin(), networks_.end(), SortNetworks);
  if (!*changed)
    return;
  int pref = kHighestNetworkPreference;
  int link_local_pref =
      kHighestNetworkPreference - static_cast<int>(networks_.size());
  for (Network* network : networks_) {
    const int given =
        IsLinkLocalV4(network->GetBestIP()) ? link_local_pref++ : pref;
    network->set_preference(given);
    if (given <= 0) {
      LOG(LS_ERROR) << "Too many network interfaces to handle!";
      break;
    }
    --pref;
  }
}

// BasicNetworkManager

BasicNetworkManager::BasicNetworkManager()
    : BasicNetworkManager(std::unique_ptr<AdapterSource>()) {}

BasicNetworkManager::BasicNetworkManager(std::unique_ptr<AdapterSource> source)
    : source_(std::move(source)),
      thread_(nullptr),
      sent_first_update_(false),
      start_count_(0),
      network_ignore_mask_(ADAPTER_TYPE_LOOPBACK) {
  if (!source_)
    source_.reset(new SystemAdapterSource());
}

BasicNetworkManager::~BasicNetworkManager() {}

void BasicNetworkManager::StartUpdating() {
  thread_ = Thread::Current();
  RTC_DCHECK(thread_ != nullptr);
  if (start_count_ == 0) {
    thread_->Post(this, kUpdateNetworksMessage);
  } else if (sent_first_update_) {
    // A new client hears about the networks at once.
    thread_->Post(this, kSignalNetworksMessage);
  }
  ++start_count_;
}

void BasicNetworkManager::StopUpdating() {
  if (start_count_ == 0)
    return;
  if (--start_count_ == 0) {
    thread_->Clear(this);
    sent_first_update_ = false;
  }
}

void BasicNetworkManager::RefreshNetworks() {
  // Nobody has started the updates: there is no thread to run them on.
  if (thread_ == nullptr)
    return;
  thread_->Clear(this, kUpdateNetworksMessage);
  thread_->Post(this, kUpdateNetworksMessage);
}

void BasicNetworkManager::DumpNetworks(bool include_ignored) {
  NetworkList list;
  CreateNetworks(true, &list);
  LOG(LS_INFO) << "NetworkManager detected " << list.size() << " networks:";
  for (Network* network : list) {
    if (!network->ignored() || include_ignored) {
      LOG(LS_INFO) << network->ToString() << ": " << network->description()
                   << (network->ignored() ? ", Ignored" : "");
    }
  }
  for (Network* network : list)
    delete network;
}

void BasicNetworkManager::OnMessage(Message* msg) {
  switch (msg->message_id) {
    case kUpdateNetworksMessage:
      UpdateNetworksContinually();
      break;
    case kSignalNetworksMessage:
      SignalNetworksChanged();
      break;
    default:
      break;
  }
}

bool BasicNetworkManager::IsIgnoredNetwork(const Network& network) const {
  if (network_ignore_mask_.load() & network.type())
    return true;
  // VMware's virtual adapters reach no other machine.
  if (network.description().find("VMnet") != std::string::npos)
    return true;
  // 0.0.0.0/8 is "this network", never a real one.
  if (network.prefix().family() == kAfInet &&
      (network.prefix().v4AddressAsHostOrderInteger() >> 24) == 0) {
    return true;
  }
  return false;
}

bool BasicNetworkManager::CreateNetworks(bool include_ignored,
                                         NetworkList* networks) const {
  std::vector<AdapterInfo> adapters;
  if (!source_->GetAdapters(&adapters))
    return false;

  // The networks of this enumeration by key; null for one that was ignored
  // and dropped.
  std::map<std::string, Network*> current;
  int adapter_index = 0;
  for (const AdapterInfo& adapter : adapters) {
    if (!adapter.up)
      continue;
    const std::string name = std::to_string(adapter_index++);
    for (const AdapterInfo::Address& address : adapter.unicast) {
      const IPAddress& ip = address.ip;
      int scope_id = 0;
      if (ip.family() == kAfInet6) {
        if (!ipv6_enabled() || IPIsLinkLocal(ip) || IPIsMacBased(ip))
          continue;
        scope_id = address.scope_id;
      } else if (ip.family() != kAfInet) {
        continue;
      }

      // The longest of the adapter's prefixes that holds the address.
      IPAddress prefix;
      int prefix_length = 0;
      bool found = false;
      for (const AdapterInfo::Prefix& candidate : adapter.prefixes) {
        if (candidate.prefix.family() != ip.family())
          continue;
        if (TruncateIP(ip, candidate.length) == candidate.prefix &&
            (!found || candidate.length > prefix_length)) {
          prefix = candidate.prefix;
          prefix_length = candidate.length;
          found = true;
        }
      }

      const std::string key = MakeNetworkKey(name, prefix, prefix_length);
      auto existing = current.find(key);
      if (existing != current.end()) {
        if (existing->second)
          existing->second->AddIP(InterfaceAddress(ip));
        continue;
      }
      Network* network =
          new Network(name, ToUtf8(adapter.description), prefix, prefix_length,
                      AdapterTypeOfIfType(adapter.if_type));
      network->set_scope_id(scope_id);
      network->AddIP(InterfaceAddress(ip));
      network->set_ignored(IsIgnoredNetwork(*network));
      if (network->ignored() && !include_ignored) {
        delete network;
        network = nullptr;
      } else {
        networks->push_back(network);
      }
      current[key] = network;
    }
  }
  return true;
}

void BasicNetworkManager::UpdateNetworksOnce() {
  NetworkList list;
  if (!CreateNetworks(false, &list)) {
    SignalError();
    return;
  }
  bool changed = false;
  MergeNetworkList(list, &changed);
  if (changed || !sent_first_update_) {
    SignalNetworksChanged();
    sent_first_update_ = true;
  }
}

void BasicNetworkManager::UpdateNetworksContinually() {
  if (start_count_ == 0)
    return;
  UpdateNetworksOnce();
  thread_->PostDelayed(kNetworksUpdateIntervalMs, this, kUpdateNetworksMessage);
}

// Network

Network::Network(const std::string& name,
                 const std::string& description,
                 const IPAddress& prefix,
                 int prefix_length)
    : Network(name, description, prefix, prefix_length, ADAPTER_TYPE_UNKNOWN) {}

Network::Network(const std::string& name,
                 const std::string& description,
                 const IPAddress& prefix,
                 int prefix_length,
                 AdapterType type)
    : name_(name),
      description_(description),
      prefix_(prefix),
      prefix_length_(prefix_length),
      key_(MakeNetworkKey(name, prefix, prefix_length)),
      scope_id_(0),
      ignored_(false),
      type_(type),
      preference_(0) {}

Network::~Network() {}

bool Network::SetIPs(const std::vector<InterfaceAddress>& ips, bool changed) {
  if (!changed) {
    if (ips.size() != ips_.size()) {
      changed = true;
    } else {
      for (const InterfaceAddress& ip : ips) {
        if (std::find(ips_.begin(), ips_.end(), ip) == ips_.end()) {
          changed = true;
          break;
        }
      }
    }
  }
  ips_ = ips;
  return changed;
}

IPAddress Network::GetBestIP() const {
  if (ips_.empty())
    return IPAddress();
  if (prefix_.family() == kAfInet)
    return static_cast<const IPAddress&>(ips_[0]);

  InterfaceAddress selected;
  InterfaceAddress ula;
  for (const InterfaceAddress& ip : ips_) {
    if (ip.ipv6_flags() & IPV6_ADDRESS_FLAG_DEPRECATED)
      continue;
    // Unique local addresses reach only the site: a last resort.
    if (IPIsULA(ip)) {
      ula = ip;
      continue;
    }
    selected = ip;
    // A temporary address keeps the user's interface identifier private.
    if (ip.ipv6_flags() & IPV6_ADDRESS_FLAG_TEMPORARY)
      break;
  }
  if (IPIsUnspec(selected) && !IPIsUnspec(ula))
    selected = ula;
  return static_cast<const IPAddress&>(selected);
}

std::string Network::ToString() const {
  return "Net[" + description_.substr(0, description_.find(' ')) + ":" +
         prefix_.ToSensitiveString() + "/" + std::to_string(prefix_length_) +
         ":" + AdapterTypeToString(type_) + "]";
}

bool SortNetworks(const Network* a, const Network* b) {
  if (a->type() != b->type())
    return a->type() < b->type();
  const int precedence_a = IPAddressPrecedence(a->GetBestIP());
  const int precedence_b = IPAddressPrecedence(b->GetBestIP());
  if (precedence_a != precedence_b)
    return precedence_a > precedence_b;
  return a->key() > b->key();
}

}  // namespace rtc

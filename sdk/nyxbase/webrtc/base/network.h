#pragma once

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/ipaddress.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"

struct ifaddrs;

namespace rtc {

class Network;
class Thread;

// The kind of adapter a network lives on; bit values, so that a mask can
// select several.
enum AdapterType {
  ADAPTER_TYPE_UNKNOWN = 0,
  ADAPTER_TYPE_ETHERNET = 1 << 0,
  ADAPTER_TYPE_WIFI = 1 << 1,
  ADAPTER_TYPE_CELLULAR = 1 << 2,
  ADAPTER_TYPE_VPN = 1 << 3,
  ADAPTER_TYPE_LOOPBACK = 1 << 4,
};

// "Unknown", "Ethernet", "Wifi", "Cellular", "VPN", "Loopback"; empty for
// anything else.
std::string AdapterTypeToString(AdapterType type);

// "name%prefix/length", e.g. "0%192.168.1.0/24": what identifies a network
// across enumerations.
std::string MakeNetworkKey(const std::string& name,
                           const IPAddress& prefix,
                           int prefix_length);

// The interface types of the system's adapter records (IANA ifType numbers).
enum : int32_t {
  kIfTypeOther = 1,
  kIfTypeEthernet = 6,
  kIfTypePpp = 23,
  kIfTypeSoftwareLoopback = 24,
  kIfTypeIeee80211 = 71,
  kIfTypeTunnel = 131,
};

// One network adapter as the system describes it: what enumeration reads.
struct AdapterInfo {
  struct Address {
    IPAddress ip;
    int scope_id = 0;  // IPv6 scope (interface index); 0 for IPv4
  };
  struct Prefix {
    IPAddress prefix;
    int length = 0;
  };

  std::u16string description;
  int32_t if_type = kIfTypeOther;
  bool up = false;  // operational: administratively up with a carrier
  std::vector<Address> unicast;
  std::vector<Prefix> prefixes;
};

// Lists the machine's adapters in the system's order. Called on the network
// manager's thread.
class AdapterSource {
 public:
  virtual ~AdapterSource() {}
  // False when the system could not be asked.
  virtual bool GetAdapters(std::vector<AdapterInfo>* adapters) = 0;
};

// The adapters of this machine (getifaddrs, with sysfs telling the link
// type). Interfaces become adapters in order of first appearance; an
// interface's prefixes are its addresses cut to their netmasks.
class SystemAdapterSource : public AdapterSource {
 public:
  SystemAdapterSource() {}
  bool GetAdapters(std::vector<AdapterInfo>* adapters) override;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(SystemAdapterSource);
};

// What sysfs says about a link: its ARPHRD type and whether it is wireless.
struct LinkKind {
  int arphrd_type = -1;  // -1: unknown
  bool wireless = false;
};
// Reads /sys/class/net/<name>/type and the presence of .../wireless.
LinkKind ReadLinkKind(const std::string& interface_name);
// The adapter record's interface type for a link.
int32_t IfTypeFromLinkKind(const LinkKind& kind);
// Groups a getifaddrs list into adapter records; |link_kind| tells the type
// of each interface.
std::vector<AdapterInfo> AdaptersFromIfAddrs(
    const struct ifaddrs* list,
    LinkKind (*link_kind)(const std::string& interface_name));

// Keeps the list of networks and what it takes to tell a client: signals
// for changes and errors, and the list in preference order.
class NetworkManager {
 public:
  typedef std::vector<Network*> NetworkList;

  NetworkManager();
  virtual ~NetworkManager();

  // Starts (counted) the updates; SignalNetworksChanged follows once the
  // networks are known.
  virtual void StartUpdating() = 0;
  virtual void StopUpdating() = 0;
  // Enumerates again at once.
  virtual void RefreshNetworks() = 0;
  // The current networks, best first. The manager keeps ownership.
  virtual void GetNetworks(NetworkList* networks) const = 0;
  // The networks for the any addresses, for when adapters are not to be
  // enumerated. None by default.
  virtual void GetAnyAddressNetworks(NetworkList* /*networks*/) {}
  // Logs the adapters' networks. Nothing by default.
  virtual void DumpNetworks(bool /*include_ignored*/) {}

  sigslot::signal0<> SignalNetworksChanged;
  sigslot::signal0<> SignalError;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(NetworkManager);
};

// The list keeper: merges enumerations into networks that live as long as
// the manager, so that ports may keep pointers to them.
class NetworkManagerBase : public NetworkManager {
 public:
  NetworkManagerBase();
  ~NetworkManagerBase() override;

  // Every IPv4 network, and IPv6 networks up to max_ipv6_networks.
  void GetNetworks(NetworkList* networks) const override;
  void GetAnyAddressNetworks(NetworkList* networks) override;

  bool ipv6_enabled() const { return ipv6_enabled_; }
  void set_ipv6_enabled(bool enabled) { ipv6_enabled_ = enabled; }

  int max_ipv6_networks() const { return max_ipv6_networks_; }
  void set_max_ipv6_networks(int count) { max_ipv6_networks_ = count; }

 protected:
  typedef std::map<std::string, Network*> NetworkMap;

  // Takes ownership of the networks of |list|: a network whose key is known
  // is replaced by the known one (which gets the new IPs), the others join.
  // |changed| tells whether the set of networks or of their IPs changed.
  void MergeNetworkList(const NetworkList& list, bool* changed);

 private:
  NetworkList networks_;
  int max_ipv6_networks_;
  NetworkMap networks_map_;
  bool ipv6_enabled_;
  std::unique_ptr<Network> ipv4_any_address_network_;
  std::unique_ptr<Network> ipv6_any_address_network_;
};

// The manager over the machine's adapters. It runs on the thread that calls
// StartUpdating: enumerates there at once, then every two seconds while
// anybody is updating.
class BasicNetworkManager : public NetworkManagerBase, public MessageHandler {
 public:
  BasicNetworkManager();
  // Reads |source| (owned) instead of the system.
  explicit BasicNetworkManager(std::unique_ptr<AdapterSource> source);
  ~BasicNetworkManager() override;

  void StartUpdating() override;
  void StopUpdating() override;
  void RefreshNetworks() override;
  void DumpNetworks(bool include_ignored) override;

  void OnMessage(Message* msg) override;

  bool started() const { return start_count_ > 0; }

  // Adapter types (bits) whose networks are ignored; loopback by default.
  // Set on the signalling thread, read by the enumerations on the network
  // thread.
  int network_ignore_mask() const { return network_ignore_mask_.load(); }
  void set_network_ignore_mask(int mask) { network_ignore_mask_.store(mask); }

  // Milliseconds between two enumerations.
  static constexpr int kNetworksUpdateIntervalMs = 2000;

 protected:
  enum {
    kUpdateNetworksMessage = 1,
    kSignalNetworksMessage = 2,
  };

  // Enumerates the adapters into new networks (owned by the caller). False
  // when the system could not be asked.
  bool CreateNetworks(bool include_ignored, NetworkList* networks) const;
  bool IsIgnoredNetwork(const Network& network) const;

 private:
  void UpdateNetworksContinually();
  void UpdateNetworksOnce();

  std::unique_ptr<AdapterSource> source_;
  Thread* thread_;
  bool sent_first_update_;
  int start_count_;
  std::atomic<int> network_ignore_mask_;

  RTC_DISALLOW_COPY_AND_ASSIGN(BasicNetworkManager);
};

// A network of one adapter: a prefix with the adapter's addresses in it.
class Network {
 public:
  Network(const std::string& name,
          const std::string& description,
          const IPAddress& prefix,
          int prefix_length);
  Network(const std::string& name,
          const std::string& description,
          const IPAddress& prefix,
          int prefix_length,
          AdapterType type);
  ~Network();

  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  const IPAddress& prefix() const { return prefix_; }
  int prefix_length() const { return prefix_length_; }
  const std::string& key() const { return key_; }

  // The address to use: IPv4 the first. IPv6 skips deprecated addresses and
  // takes the first temporary one, else the last other one; a unique local
  // address only when nothing else is left. Unspecified without addresses.
  IPAddress GetBestIP() const;

  void AddIP(const InterfaceAddress& ip) { ips_.push_back(ip); }
  // Replaces the addresses; true when |changed| or when they differ.
  bool SetIPs(const std::vector<InterfaceAddress>& ips, bool changed);
  const std::vector<InterfaceAddress>& GetIPs() const { return ips_; }
  void ClearIPs() { ips_.clear(); }

  int scope_id() const { return scope_id_; }
  void set_scope_id(int id) { scope_id_ = id; }

  bool ignored() const { return ignored_; }
  void set_ignored(bool ignored) { ignored_ = ignored; }

  AdapterType type() const { return type_; }
  void set_type(AdapterType type) { type_ = type; }

  int preference() const { return preference_; }
  void set_preference(int preference) { preference_ = preference; }

  // "Net[description up to its first space:prefix/length:type]", the prefix
  // in its log form.
  std::string ToString() const;

 private:
  std::string name_;
  std::string description_;
  IPAddress prefix_;
  int prefix_length_;
  std::string key_;
  std::vector<InterfaceAddress> ips_;
  int scope_id_;
  bool ignored_;
  AdapterType type_;
  int preference_;

  RTC_DISALLOW_COPY_AND_ASSIGN(Network);
};

// Orders networks best first: adapter type, then the precedence of the best
// IP, then the greater key.
bool SortNetworks(const Network* a, const Network* b);

}  // namespace rtc

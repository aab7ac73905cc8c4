/*
 * Pins down how adapter records become networks and how a manager keeps and announces them. The
 * first tests build networks by hand and check their texts, best address, change detection and
 * order. The manager tests share a fixture in which a fake adapter source feeds a manager on the
 * test's own thread under a fake clock, so an update happens when the test advances the clock and
 * pumps the messages. The last tests go below that, to the step that turns a getifaddrs list into
 * adapter records, and finish with the real loopback of the machine. Expected lists are compared
 * in order, so they check sorting as well as content.
 */
#include "webrtc/base/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/fake_network.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

// Parses a literal for the tests. The check is EXPECT because the ASSERT macros need a function
// returning void; after a bad literal the test is marked failed with the text and goes on with
// whatever address is left.
IPAddress Ip(const std::string& text) {
  IPAddress ip;
  EXPECT_TRUE(IPFromString(text, &ip)) << text;
  return ip;
}

// Keeps the order of the network's own list, so a comparison with the result also checks the order
// in which addresses were added or merged.
std::vector<std::string> IpTexts(const Network& network) {
  std::vector<std::string> texts;
  for (const InterfaceAddress& ip : network.GetIPs())
    texts.push_back(ip.ToString());
  return texts;
}

// Turns a list into comparable text. Since a key begins with the adapter's number, an expected
// list shows both which adapter a network came from and where it was sorted.
std::vector<std::string> Keys(const NetworkManager::NetworkList& list) {
  std::vector<std::string> keys;
  for (const Network* network : list)
    keys.push_back(network->key());
  return keys;
}

TEST(NetworkTest, KeysAndLogTexts) {
  EXPECT_EQ("0%192.168.1.0/24", MakeNetworkKey("0", Ip("192.168.1.0"), 24));
  EXPECT_EQ("1%2001:db8::/64", MakeNetworkKey("1", Ip("2001:db8::"), 64));
  // An unspecified prefix prints as nothing, which leaves "2%/0". EnumerationRules meets the same
  // form for an address that no prefix covers.
  EXPECT_EQ("2%/0", MakeNetworkKey("2", IPAddress(), 0));

  const struct {
    const char* description;
    const char* prefix;
    int length;
    AdapterType type;
    const char* expected;
  } kCases[] = {
      {"Intel(R) Ethernet Connection", "192.168.1.0", 24, ADAPTER_TYPE_UNKNOWN,
       "Net[Intel(R):192.168.1.x/24:Unknown]"},
      {"lo", "127.0.0.0", 8, ADAPTER_TYPE_LOOPBACK,
       "Net[lo:127.0.0.x/8:Loopback]"},
      {"eth0", "2001:db8:1::", 64, ADAPTER_TYPE_WIFI,
       "Net[eth0:2001:db8:1:x:x:x:x:x/64:Wifi]"},
      {"", "10.0.0.0", 8, static_cast<AdapterType>(3), "Net[:10.0.0.x/8:]"},
  };
  for (const auto& c : kCases) {
    Network network("0", c.description, Ip(c.prefix), c.length, c.type);
    EXPECT_EQ(c.expected, network.ToString());
  }
  const struct {
    AdapterType type;
    const char* text;
  } kTypes[] = {
      {ADAPTER_TYPE_UNKNOWN, "Unknown"},  {ADAPTER_TYPE_ETHERNET, "Ethernet"},
      {ADAPTER_TYPE_WIFI, "Wifi"},        {ADAPTER_TYPE_CELLULAR, "Cellular"},
      {ADAPTER_TYPE_VPN, "VPN"},          {ADAPTER_TYPE_LOOPBACK, "Loopback"},
      // Not one type (a mask of two), yet inside the enumeration's range.
      {static_cast<AdapterType>(ADAPTER_TYPE_ETHERNET | ADAPTER_TYPE_WIFI),
       ""},
  };
  for (const auto& t : kTypes)
    EXPECT_EQ(t.text, AdapterTypeToString(t.type));
}

TEST(NetworkTest, BestIP) {
  const int kTemp = IPV6_ADDRESS_FLAG_TEMPORARY;
  const int kDepr = IPV6_ADDRESS_FLAG_DEPRECATED;
  // The order of the addresses matters in these cases. In "temporary ends the scan" ::1 is
  // remembered, ::2 is temporary and wins at once, and ::3 is never considered; without a
  // temporary address the later ::3 replaces ::1. When deprecated addresses are all there is, none
  // is used and the result is unspecified.
  const struct {
    const char* name;
    const char* prefix;
    std::vector<std::pair<const char*, int>> ips;
    const char* expected;  // "" for the unspecified address
  } kCases[] = {
      {"no addresses", "2001:db8::", {}, ""},
      {"IPv4 takes the first",
       "192.168.1.0",
       {{"192.168.1.9", 0}, {"192.168.1.2", 0}},
       "192.168.1.9"},
      {"deprecated skipped",
       "2001:db8::",
       {{"2001:db8::1", kDepr}, {"2001:db8::2", 0}},
       "2001:db8::2"},
      {"temporary ends the scan",
       "2001:db8::",
       {{"2001:db8::1", 0}, {"2001:db8::2", kTemp}, {"2001:db8::3", 0}},
       "2001:db8::2"},
      {"otherwise the last",
       "2001:db8::",
       {{"2001:db8::1", 0}, {"2001:db8::3", 0}},
       "2001:db8::3"},
      {"unique local is a last resort",
       "fd00::",
       {{"fd00::1", 0}, {"2001:db8::4", 0}},
       "2001:db8::4"},
      {"unique local alone", "fd00::", {{"fd00::1", 0}}, "fd00::1"},
      {"only deprecated", "2001:db8::", {{"2001:db8::1", kDepr}}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Network network("0", "eth0", Ip(c.prefix), 64);
    for (const auto& ip : c.ips)
      network.AddIP(InterfaceAddress(Ip(ip.first), ip.second));
    EXPECT_EQ(c.expected, network.GetBestIP().ToString());
  }
}

TEST(NetworkTest, SetIPsTellsChanges) {
  const InterfaceAddress a(Ip("2001:db8::1"));
  const InterfaceAddress b(Ip("2001:db8::2"));
  const InterfaceAddress b_temp(Ip("2001:db8::2"), IPV6_ADDRESS_FLAG_TEMPORARY);
  // The network holds {a, b} before each call. Comparison ignores order but not number or flags:
  // {b, a} is no change, {a, b, b} is one because of the repeated address, and b with the
  // temporary flag counts as a different address. A true |changed| passes through even when the
  // addresses are equal.
  const struct {
    const char* name;
    std::vector<InterfaceAddress> ips;
    bool changed_before;
    bool expected;
  } kCases[] = {
      {"same", {a, b}, false, false},
      {"reordered", {b, a}, false, false},
      {"one more", {a, b, b}, false, true},
      {"one less", {a}, false, true},
      {"other flags", {a, b_temp}, false, true},
      {"already changed", {a, b}, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Network network("0", "eth0", Ip("2001:db8::"), 64);
    network.AddIP(a);
    network.AddIP(b);
    EXPECT_EQ(c.expected, network.SetIPs(c.ips, c.changed_before));
    // The new list is stored even when no change is reported: after "reordered" the network holds
    // {b, a}.
    EXPECT_EQ(c.ips, network.GetIPs());
  }
}

TEST(NetworkTest, SortOrder) {
  // Each pair: the first sorts before the second.
  struct Net {
    const char* name;
    const char* ip;
    AdapterType type;
  };
  // The cases set the criteria against each other. In the first, the loopback network has both the
  // better address and the greater key, yet type 0 comes before type 16. In the second, the winner
  // has the smaller key, so precedence must have been looked at before the key.
  const struct {
    Net first;
    Net second;
  } kCases[] = {
      // Lower adapter type first, whatever the address.
      {{"0", "192.168.1.1", ADAPTER_TYPE_UNKNOWN},
       {"1", "2001:db8::1", ADAPTER_TYPE_LOOPBACK}},
      // Higher precedence first: global IPv6 (40) before IPv4 (30) before
      // 6to4 (20).
      {{"0", "2001:db8::1", ADAPTER_TYPE_UNKNOWN},
       {"1", "192.168.1.1", ADAPTER_TYPE_UNKNOWN}},
      {{"1", "192.168.1.1", ADAPTER_TYPE_UNKNOWN},
       {"0", "2002::1", ADAPTER_TYPE_UNKNOWN}},
      // Equal precedence: the greater key first.
      {{"1", "10.0.0.1", ADAPTER_TYPE_UNKNOWN},
       {"0", "192.168.1.1", ADAPTER_TYPE_UNKNOWN}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.first.ip) + " before " + c.second.ip);
    Network a(c.first.name, "a", Ip(c.first.ip), 32, c.first.type);
    a.AddIP(InterfaceAddress(Ip(c.first.ip)));
    Network b(c.second.name, "b", Ip(c.second.ip), 32, c.second.type);
    b.AddIP(InterfaceAddress(Ip(c.second.ip)));
    // Both directions are checked because std::sort needs a strict order: two networks that each
    // claimed to come first would make sorting undefined.
    EXPECT_TRUE(SortNetworks(&a, &b));
    EXPECT_FALSE(SortNetworks(&b, &a));
  }
}

// Exposes the enumeration and the merge.
class TestableManager : public BasicNetworkManager {
 public:
  // Takes ownership of |source|, which must come from new and must not be deleted by the caller.
  // Tests keep the raw pointer to change the adapters later, and may use it as long as the manager
  // lives.
  explicit TestableManager(FakeAdapterSource* source)
      : BasicNetworkManager(std::unique_ptr<AdapterSource>(source)) {}
  using BasicNetworkManager::CreateNetworks;
  using NetworkManagerBase::MergeNetworkList;
};

// Runs the manager on the test's own thread, counting its signals. The order of the members
// matters: |source_| must be set before |manager_| is built from it, and destruction runs
// backwards, so the manager goes first while its thread, the socket server and the clock still
// exist.
class NetworkManagerTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  NetworkManagerTest()
      : thread_(&ss_),
        current_(&thread_),
        source_(new FakeAdapterSource()),
        manager_(new TestableManager(source_)) {
    manager_->SignalNetworksChanged.connect(this,
                                            &NetworkManagerTest::OnChanged);
    manager_->SignalError.connect(this, &NetworkManagerTest::OnError);
  }

  void OnChanged() { ++changes_; }
  void OnError() { ++errors_; }

  // Runs every message that is due now.
  void Pump() { thread_.ProcessMessages(0); }
  // The clock makes its whole jump before any message runs. A test that wants to see several
  // periods therefore advances once for each of them instead of jumping over them together.
  void Advance(uint32_t ms) {
    clock_.AdvanceMs(ms);
    Pump();
  }

  // The pointers stay the manager's property, unlike those from CreateNetworks, which the tests
  // delete.
  NetworkManager::NetworkList Networks() const {
    NetworkManager::NetworkList list;
    manager_->GetNetworks(&list);
    return list;
  }

  // Starts the updates and runs the first enumeration.
  void StartAndPump() {
    manager_->StartUpdating();
    Pump();
  }

  ScopedFakeClock clock_;
  NullSocketServer ss_;
  Thread thread_;
  ScopedCurrentThread current_;
  FakeAdapterSource* source_;  // owned by the manager
  std::unique_ptr<TestableManager> manager_;
  int changes_ = 0;
  int errors_ = 0;
};

// What one enumeration makes of the adapters.
TEST_F(NetworkManagerTest, EnumerationRules) {
  // The six addresses exercise grouping and filtering. Both 192.168.1.x addresses share one
  // network. Two of the IPv6 addresses must vanish altogether, even when ignored networks are
  // asked for: fe80::1 is link-local, and the last one has ff:fe in the middle of its interface
  // identifier, the mark of an identifier made from a MAC address.
  AdapterInfo ethernet = MakeAdapter(
      "Intel(R) Ethernet",
      {"192.168.1.5/24", "192.168.1.6/24", "10.1.2.3/16", "2001:db8:1::5/64",
       "fe80::1/64", "2001:db8:1:0:211:22ff:fe33:4455/64"});
  // A wider prefix that also holds 10.1.2.3: the longer one wins.
  ethernet.prefixes.push_back({Ip("10.0.0.0"), 8});
  // Index 3 is 2001:db8:1::5, the one IPv6 address expected to survive, so its scope must turn up
  // on the 2001:db8:1::/64 network and on no other.
  ethernet.unicast[3].scope_id = 4;
  // An address without a prefix of its own.
  ethernet.unicast.push_back({Ip("198.18.0.1"), 0});
  AdapterInfo down = MakeAdapter("Down adapter", {"192.0.2.1/24"});
  down.up = false;
  source_->SetAdapters({
      ethernet,
      down,
      MakeAdapter("Loopback Pseudo-Interface 1", {"127.0.0.1/8", "::1/128"},
                  kIfTypeSoftwareLoopback),
      MakeAdapter("Virtual Ethernet Adapter for VMnet8", {"192.168.56.1/24"}),
      MakeAdapter("Zero net", {"0.1.2.3/24"}),
  });

  const struct {
    const char* key;
    std::vector<std::string> ips;
    int scope_id;
    bool ignored;
    AdapterType type;
    const char* description;
  } kExpected[] = {
      {"0%192.168.1.0/24",
       {"192.168.1.5", "192.168.1.6"},
       0,
       false,
       ADAPTER_TYPE_UNKNOWN,
       "Intel(R) Ethernet"},
      {"0%10.1.0.0/16",
       {"10.1.2.3"},
       0,
       false,
       ADAPTER_TYPE_UNKNOWN,
       "Intel(R) Ethernet"},
      {"0%2001:db8:1::/64",
       {"2001:db8:1::5"},
       4,
       false,
       ADAPTER_TYPE_UNKNOWN,
       "Intel(R) Ethernet"},
      {"0%/0",
       {"198.18.0.1"},
       0,
       false,
       ADAPTER_TYPE_UNKNOWN,
       "Intel(R) Ethernet"},
      // The down adapter is not counted: loopback is adapter 1.
      {"1%127.0.0.0/8",
       {"127.0.0.1"},
       0,
       true,
       ADAPTER_TYPE_LOOPBACK,
       "Loopback Pseudo-Interface 1"},
      {"1%::1/128",
       {"::1"},
       0,
       true,
       ADAPTER_TYPE_LOOPBACK,
       "Loopback Pseudo-Interface 1"},
      {"2%192.168.56.0/24",
       {"192.168.56.1"},
       0,
       true,
       ADAPTER_TYPE_UNKNOWN,
       "Virtual Ethernet Adapter for VMnet8"},
      {"3%0.1.2.0/24", {"0.1.2.3"}, 0, true, ADAPTER_TYPE_UNKNOWN, "Zero net"},
  };

  for (bool include_ignored : {true, false}) {
    SCOPED_TRACE(include_ignored);
    NetworkManager::NetworkList list;
    ASSERT_TRUE(manager_->CreateNetworks(include_ignored, &list));
    size_t i = 0;
    for (const auto& e : kExpected) {
      // Skipping the row without moving |i| keeps the expected rows and the shorter list in step
      // when ignored networks are left out.
      if (e.ignored && !include_ignored)
        continue;
      ASSERT_LT(i, list.size());
      SCOPED_TRACE(e.key);
      const Network& n = *list[i++];
      EXPECT_EQ(e.key, n.key());
      EXPECT_EQ(e.ips, IpTexts(n));
      EXPECT_EQ(e.scope_id, n.scope_id());
      EXPECT_EQ(e.ignored, n.ignored());
      EXPECT_EQ(e.type, n.type());
      EXPECT_EQ(e.description, n.description());
      // Enumeration sets no IPv6 flags, so no address from it counts as temporary or deprecated
      // when the best one is chosen.
      for (const InterfaceAddress& ip : n.GetIPs())
        EXPECT_EQ(0, ip.ipv6_flags());
    }
    // The loop above would not notice surplus networks at the end of the list; this does.
    EXPECT_EQ(i, list.size());
    // These networks never went through a merge, so the manager does not know them and the caller
    // has to free them.
    for (Network* n : list)
      delete n;
  }

  // Without IPv6 the IPv6 addresses are left out.
  manager_->set_ipv6_enabled(false);
  NetworkManager::NetworkList list;
  ASSERT_TRUE(manager_->CreateNetworks(false, &list));
  EXPECT_EQ(
      (std::vector<std::string>{"0%192.168.1.0/24", "0%10.1.0.0/16", "0%/0"}),
      Keys(list));
  for (Network* n : list)
    delete n;
}

TEST_F(NetworkManagerTest, DumpNetworksLogsEveryAdapterNetwork) {
  source_->SetAdapters({
      MakeAdapter("Intel(R) Ethernet", {"192.168.1.5/24"}),
      MakeAdapter("Loopback Pseudo-Interface 1", {"127.0.0.1/8"},
                  kIfTypeSoftwareLoopback),
  });
  for (bool include_ignored : {true, false}) {
    LogCapture log(LS_INFO);
    manager_->DumpNetworks(include_ignored);
    EXPECT_TRUE(log.Contains("NetworkManager detected 2 networks:"));
    // The line break right after the description proves that nothing, such as the "Ignored" mark,
    // follows it for a network in use. The count of two above holds in both rounds, although the
    // second does not log the loopback.
    EXPECT_TRUE(
        log.Contains("Net[Intel(R):192.168.1.x/24:Unknown]: Intel(R) "
                     "Ethernet\n"));
    EXPECT_EQ(include_ignored,
              log.Contains("Net[Loopback:127.0.0.x/8:Loopback]: Loopback "
                           "Pseudo-Interface 1, Ignored"));
  }
  // Dumping enumerates only: the manager's list is untouched.
  EXPECT_TRUE(Networks().empty());
}

// The update loop: the first enumeration on the next message, then every
// two seconds; signals only for changes and for the first result.
TEST_F(NetworkManagerTest, UpdatesEveryTwoSecondsAndSignalsChanges) {
  manager_->StartUpdating();
  EXPECT_EQ(0, source_->calls());  // posted, not run inline
  Pump();
  EXPECT_EQ(1, source_->calls());
  EXPECT_EQ(1, changes_);  // the first result, even with no networks
  EXPECT_TRUE(Networks().empty());

  // 1999 ms and then 1 ms test both sides of the two-second limit: nothing runs before it, and the
  // enumeration runs exactly on it.
  Advance(1999);
  EXPECT_EQ(1, source_->calls());
  Advance(1);
  EXPECT_EQ(2, source_->calls());
  EXPECT_EQ(1, changes_);  // nothing changed

  // Changing the source does nothing by itself; the manager learns of it with the enumeration that
  // falls due two seconds later, which is call three.
  source_->SetAdapters({MakeAdapter("eth", {"192.168.1.5/24"})});
  Advance(2000);
  EXPECT_EQ(2, changes_);
  ASSERT_EQ(1u, Networks().size());

  // A second client hears at once, without a new enumeration.
  manager_->StartUpdating();
  Pump();
  EXPECT_EQ(3, changes_);
  EXPECT_EQ(3, source_->calls());

  // Failure: SignalError, the list stays, the next attempt follows.
  source_->set_fail(true);
  Advance(2000);
  EXPECT_EQ(1, errors_);
  EXPECT_EQ(1u, Networks().size());
  source_->set_fail(false);
  // The failed attempt was call four, so this is call five. It finds the same network as before
  // the failure, and |changes_| therefore stays at 3.
  Advance(2000);
  EXPECT_EQ(5, source_->calls());
  EXPECT_EQ(3, changes_);

  // Counted stops: the loop ends with the last one.
  manager_->StopUpdating();
  // Two starts and one stop leave a count of one, so the loop still runs and makes call six.
  Advance(2000);
  EXPECT_EQ(6, source_->calls());
  manager_->StopUpdating();
  manager_->StopUpdating();  // one too many: ignored
  // Ten seconds would hold five periods; the count staying at six shows that no update was left
  // waiting. The surplus stop must not push the count below zero either, or the next start would
  // not bring it back to one.
  Advance(10000);
  EXPECT_EQ(6, source_->calls());
  EXPECT_FALSE(manager_->started());

  // Started again, the first result is announced again though unchanged.
  StartAndPump();
  EXPECT_EQ(7, source_->calls());
  EXPECT_EQ(4, changes_);
}

TEST_F(NetworkManagerTest, RefreshEnumeratesAtOnceWithoutASecondLoop) {
  manager_->RefreshNetworks();  // not started: nothing to do
  Pump();
  EXPECT_EQ(0, source_->calls());
  StartAndPump();
  // Traced from the start at 0 ms: call one is at 0 and the refresh at 500 makes call two. The old
  // loop was due at 2000 and the new one is due at 2500. Had both survived, the jump to 2500 would
  // have made two calls instead of one.
  Advance(500);
  manager_->RefreshNetworks();
  Pump();
  EXPECT_EQ(2, source_->calls());
  // The refreshed loop replaces the old one: one enumeration per period.
  Advance(2000);
  EXPECT_EQ(3, source_->calls());
  Advance(2000);
  EXPECT_EQ(4, source_->calls());
}

// The allocator's factory sets the mask on the signalling thread while the
// network thread enumerates: the next enumeration after a change follows it.
TEST_F(NetworkManagerTest, TheIgnoreMaskMaySwitchWhileNetworksAreEnumerated) {
  source_->SetAdapters({
      MakeAdapter("Intel(R) Ethernet", {"192.168.1.5/24"}),
      MakeAdapter("Loopback Pseudo-Interface 1", {"127.0.0.1/8"},
                  kIfTypeSoftwareLoopback),
  });
  StartAndPump();
  // Only the mask, an atomic, is touched from this second thread; everything else on the manager
  // stays on the test's thread. How the two loops interleave is not predictable, so nothing is
  // asserted about the lists made meanwhile.
  std::thread signalling([this] {
    for (int i = 0; i < 50; ++i)
      manager_->set_network_ignore_mask(i % 2 ? 0 : ADAPTER_TYPE_LOOPBACK);
  });
  for (int i = 0; i < 50; ++i) {
    manager_->RefreshNetworks();
    Pump();
  }
  // Joining comes before the checks below, since a late write from the other thread could
  // otherwise replace the mask they set.
  signalling.join();
  const auto loopbacks = [this] {
    int count = 0;
    for (const Network* n : Networks())
      count += n->type() == ADAPTER_TYPE_LOOPBACK;
    return count;
  };
  // Storing a mask does not alter the current list; the refresh and the pump are needed for it to
  // take effect. With mask 0 no type is ignored, and the loopback network appears.
  manager_->set_network_ignore_mask(0);
  manager_->RefreshNetworks();
  Pump();
  EXPECT_EQ(1, loopbacks());
  manager_->set_network_ignore_mask(ADAPTER_TYPE_LOOPBACK);
  manager_->RefreshNetworks();
  Pump();
  EXPECT_EQ(0, loopbacks());
}

// Which edits between two enumerations count as a change.
TEST_F(NetworkManagerTest, ChangeDetection) {
  const std::vector<AdapterInfo> kBase = {
      MakeAdapter("eth", {"192.168.1.5/24", "2001:db8:1::5/64"}),
      MakeAdapter("wlan", {"10.0.0.5/8"}),
  };
  // The edits leave the remaining adapters' numbers alone: "wlan" is removed from the end and
  // "vpn" is added there. Taking away the first adapter would renumber the others and so change
  // their keys, which ReturningNetworkIsTheSameObject covers.
  const struct {
    const char* name;
    std::vector<AdapterInfo> next;
    bool changed;
  } kCases[] = {
      {"same", kBase, false},
      {"same addresses, new order",
       {MakeAdapter("eth", {"2001:db8:1::5/64", "192.168.1.5/24"}),
        MakeAdapter("wlan", {"10.0.0.5/8"})},
       false},
      {"address added to a network",
       {MakeAdapter("eth",
                    {"192.168.1.5/24", "192.168.1.6/24", "2001:db8:1::5/64"}),
        MakeAdapter("wlan", {"10.0.0.5/8"})},
       true},
      {"address replaced",
       {MakeAdapter("eth", {"192.168.1.9/24", "2001:db8:1::5/64"}),
        MakeAdapter("wlan", {"10.0.0.5/8"})},
       true},
      {"network vanished",
       {MakeAdapter("eth", {"192.168.1.5/24", "2001:db8:1::5/64"})},
       true},
      {"network added",
       {kBase[0], kBase[1], MakeAdapter("vpn", {"172.16.0.2/12"})},
       true},
  };
  // A manager of its own for each case makes the counts start afresh. It posts to the fixture's
  // thread, so Pump and Advance drive it; the fixture's own manager is never started here and adds
  // nothing.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeAdapterSource* source = new FakeAdapterSource();
    TestableManager manager(source);
    int changes = 0;
    // Declared after the manager and so destroyed before it; has_slots then disconnects the slot,
    // and the manager cannot signal an object that is gone.
    struct Counter : public sigslot::has_slots<> {
      int* count;
      void On() { ++*count; }
    } counter;
    counter.count = &changes;
    manager.SignalNetworksChanged.connect(&counter, &Counter::On);
    source->SetAdapters(kBase);
    manager.StartUpdating();
    Pump();
    // The first result is announced in every case, which is why the totals below are 2 with a
    // change and 1 without.
    ASSERT_EQ(1, changes);
    source->SetAdapters(c.next);
    Advance(2000);
    EXPECT_EQ(c.changed ? 2 : 1, changes);
    manager.StopUpdating();
  }
}

// A network that goes away stays alive, and the same object comes back.
TEST_F(NetworkManagerTest, ReturningNetworkIsTheSameObject) {
  const AdapterInfo eth = MakeAdapter("eth", {"192.168.1.5/24"});
  const AdapterInfo wlan = MakeAdapter("wlan", {"10.0.0.5/8"});
  source_->SetAdapters({eth, wlan});
  StartAndPump();
  NetworkManager::NetworkList first = Networks();
  ASSERT_EQ(2u, first.size());
  // Picked by key, not by position, so the test does not depend on how the two networks are
  // sorted.
  const Network* wlan_network =
      first[0]->key() == "1%10.0.0.0/8" ? first[0] : first[1];
  ASSERT_EQ("1%10.0.0.0/8", wlan_network->key());

  // eth goes down: wlan becomes adapter 0, a new network by key.
  AdapterInfo eth_down = eth;
  eth_down.up = false;
  source_->SetAdapters({eth_down, wlan});
  Advance(2000);
  EXPECT_EQ(2, changes_);
  EXPECT_EQ(std::vector<std::string>{"0%10.0.0.0/8"}, Keys(Networks()));
  // The network that left is still readable (ports may point to it).
  EXPECT_EQ("1%10.0.0.0/8", wlan_network->key());

  source_->SetAdapters({eth, wlan});
  Advance(2000);
  EXPECT_EQ(3, changes_);
  NetworkManager::NetworkList again = Networks();
  // Pointers are compared here, not keys: an equal network in a new object would leave ports with
  // pointers to one that is no longer in the list.
  EXPECT_NE(std::find(again.begin(), again.end(), wlan_network), again.end());
  EXPECT_NE(std::find(again.begin(), again.end(), first[0]), again.end());
  EXPECT_NE(std::find(again.begin(), again.end(), first[1]), again.end());
}

// Preferences from 127 down in network order; 169.254 networks at the end
// of the range.
TEST_F(NetworkManagerTest, AssignsPreferences) {
  // Equal types and precedence: the greater key comes first, so adapter 2
  // leads and the link-local adapter 0 is last.
  source_->SetAdapters({
      MakeAdapter("autoconf", {"169.254.3.4/16"}),
      MakeAdapter("wlan", {"10.0.0.5/8"}),
      MakeAdapter("eth", {"192.168.1.5/24"}),
  });
  StartAndPump();
  NetworkManager::NetworkList list = Networks();
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ("2%192.168.1.0/24", list[0]->key());
  EXPECT_EQ(127, list[0]->preference());
  EXPECT_EQ("1%10.0.0.0/8", list[1]->key());
  EXPECT_EQ(126, list[1]->preference());
  EXPECT_EQ("0%169.254.0.0/16", list[2]->key());
  // By position alone the third network would get 125; the 169.254 network gets 124.
  EXPECT_EQ(124, list[2]->preference());
}

TEST_F(NetworkManagerTest, TooManyNetworks) {
  std::vector<std::string> addresses;
  // One adapter with 130 different /24 prefixes gives 130 networks, all named "0".
  for (int i = 0; i < 130; ++i)
    addresses.push_back("10.0." + std::to_string(i) + ".1/24");
  source_->SetAdapters({MakeAdapter("many", addresses)});
  LogCapture log(LS_ERROR);
  StartAndPump();
  NetworkManager::NetworkList list = Networks();
  ASSERT_EQ(130u, list.size());
  EXPECT_EQ(1u, log.Count("Too many network interfaces to handle!"));
  for (size_t i = 0; i < list.size(); ++i) {
    // Positions 0 to 126 get 127 down to 1. The three left over, 127 to 129, all get 0 instead of
    // a negative value, and the error is logged once, not once for each of them.
    const int expected = i < 127 ? 127 - static_cast<int>(i) : 0;
    EXPECT_EQ(expected, list[i]->preference()) << i;
  }
}

// Only the first IPv6 networks (in list order) are handed out; every IPv4
// network is.
TEST_F(NetworkManagerTest, CapsTheIPv6Networks) {
  std::vector<AdapterInfo> adapters;
  // Seven networks are two more than the default limit of five lets through. The two IPv4 adapters
  // added afterwards get numbers 7 and 8.
  for (int i = 0; i < 7; ++i) {
    adapters.push_back(
        MakeAdapter("v6", {"2001:db8:" + std::to_string(i + 1) + "::5/64"}));
  }
  adapters.push_back(MakeAdapter("v4", {"192.168.1.5/24"}));
  adapters.push_back(MakeAdapter("v4", {"10.0.0.5/8"}));
  source_->SetAdapters(adapters);
  StartAndPump();
  // Global IPv6 first (precedence), greater keys first.
  const std::vector<std::string> kAll = {
      "6%2001:db8:7::/64", "5%2001:db8:6::/64", "4%2001:db8:5::/64",
      "3%2001:db8:4::/64", "2%2001:db8:3::/64", "1%2001:db8:2::/64",
      "0%2001:db8:1::/64", "8%10.0.0.0/8",      "7%192.168.1.0/24"};
  EXPECT_EQ((std::vector<std::string>{kAll[0], kAll[1], kAll[2], kAll[3],
                                      kAll[4], kAll[7], kAll[8]}),
            Keys(Networks()));
  // The limit is applied when the list is read, so it works at once, without another enumeration.
  manager_->set_max_ipv6_networks(1);
  EXPECT_EQ((std::vector<std::string>{kAll[0], kAll[7], kAll[8]}),
            Keys(Networks()));
}

// An update that changes nothing keeps the list in network order.
TEST_F(NetworkManagerTest, UnchangedUpdateKeepsTheOrder) {
  source_->SetAdapters(
      {MakeAdapter("a", {"192.168.1.5/24"}), MakeAdapter("b", {"10.0.0.5/8"})});
  StartAndPump();
  // This is the reverse of the order in which the adapters are enumerated. A merge that kept the
  // incoming order when nothing changed would show up here after the second update.
  const std::vector<std::string> kOrder = {"1%10.0.0.0/8", "0%192.168.1.0/24"};
  EXPECT_EQ(kOrder, Keys(Networks()));
  Advance(2000);
  EXPECT_EQ(1, changes_);
  EXPECT_EQ(kOrder, Keys(Networks()));
}

// Networks of one key in one list become one network with all their IPs.
TEST_F(NetworkManagerTest, MergeGroupsNetworksOfOneKey) {
  Network* first = new Network("0", "eth", Ip("192.168.1.0"), 24);
  first->AddIP(InterfaceAddress(Ip("192.168.1.7")));
  Network* second = new Network("0", "eth", Ip("192.168.1.0"), 24);
  second->AddIP(InterfaceAddress(Ip("192.168.1.3")));
  Network* other = new Network("1", "wlan", Ip("10.0.0.0"), 8);
  other->AddIP(InterfaceAddress(Ip("10.0.0.5")));
  bool changed = false;
  // |second| shares the key of |first| but is not next to it in the list. The manager owns all
  // three from here on; |first| becomes the lasting object and takes over the address of |second|,
  // which must not be used afterwards.
  manager_->MergeNetworkList({first, other, second}, &changed);
  EXPECT_TRUE(changed);
  NetworkManager::NetworkList list = Networks();
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(other, list[0]);
  EXPECT_EQ(first, list[1]);
  EXPECT_EQ((std::vector<std::string>{"192.168.1.7", "192.168.1.3"}),
            IpTexts(*first));

  // The same again: no change, and the known networks are kept.
  Network* again = new Network("0", "eth", Ip("192.168.1.0"), 24);
  again->AddIP(InterfaceAddress(Ip("192.168.1.7")));
  again->AddIP(InterfaceAddress(Ip("192.168.1.3")));
  Network* other_again = new Network("1", "wlan", Ip("10.0.0.0"), 8);
  other_again->AddIP(InterfaceAddress(Ip("10.0.0.5")));
  // |changed| is still true from the first merge, so the check below also shows that the call
  // writes the result and does not merely set it on a change. The two new objects now belong to
  // the manager and are not touched again.
  manager_->MergeNetworkList({again, other_again}, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ((NetworkManager::NetworkList{other, first}), Networks());
}

TEST_F(NetworkManagerTest, AnyAddressNetworks) {
  NetworkManager::NetworkList list = {nullptr};  // appended to
  manager_->GetAnyAddressNetworks(&list);
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ("any", list[1]->name());
  EXPECT_EQ("any", list[1]->description());
  EXPECT_EQ("any%0.0.0.0/0", list[1]->key());
  EXPECT_EQ(std::vector<std::string>{"0.0.0.0"}, IpTexts(*list[1]));
  EXPECT_EQ("any%::/0", list[2]->key());
  EXPECT_EQ(std::vector<std::string>{"::"}, IpTexts(*list[2]));

  NetworkManager::NetworkList again;
  manager_->set_ipv6_enabled(false);
  manager_->GetAnyAddressNetworks(&again);
  // The same IPv4 object is handed out again, and the IPv6 one is withheld although the first call
  // returned it. Both belong to the manager, so nothing is deleted here.
  EXPECT_EQ((NetworkManager::NetworkList{list[1]}), again);
}

// The fake manager for tests of network users: each address a network,
// removal keeps the others' names.
TEST_F(NetworkManagerTest, FakeNetworkManagerAddsAndRemovesInterfaces) {
  FakeNetworkManager fake;
  int changes = 0;
  struct Counter : public sigslot::has_slots<> {
    int* count;
    void On() { ++*count; }
  } counter;
  counter.count = &changes;
  fake.SignalNetworksChanged.connect(&counter, &Counter::On);
  // Three additions before the start lead to a single signal. Each address becomes a network of
  // its own, /32 or /128, and the two added without a name share the number 0, so their keys
  // differ in the prefix alone.
  fake.AddInterface(SocketAddress("192.0.2.1", 0));
  fake.AddInterface(SocketAddress("192.0.2.2", 0));
  fake.AddInterface(SocketAddress("2001:db8::2", 0), "other");
  fake.StartUpdating();
  Pump();
  EXPECT_EQ(1, changes);
  NetworkManager::NetworkList list;
  fake.GetNetworks(&list);
  EXPECT_EQ((std::vector<std::string>{"1%2001:db8::2/128", "0%192.0.2.2/32",
                                      "0%192.0.2.1/32"}),
            Keys(list));
  fake.RemoveInterface(SocketAddress("192.0.2.1", 0));
  fake.RefreshNetworks();
  Pump();
  EXPECT_EQ(2, changes);
  // |list| still holds the three earlier networks; finding exactly two shows that GetNetworks
  // replaces the contents, where GetAnyAddressNetworks appends.
  fake.GetNetworks(&list);
  EXPECT_EQ((std::vector<std::string>{"1%2001:db8::2/128", "0%192.0.2.2/32"}),
            Keys(list));
  fake.StopUpdating();
}

// Reading a getifaddrs list: interfaces grouped in order of appearance,
// operational state from the flags, prefixes from the netmasks.
class IfAddrsBuilder {
 public:
  // Makes an entry with a null address, a form that getifaddrs allows. It must create the adapter
  // without giving it an address.
  void Link(const char* name, unsigned flags) { Add(name, flags, nullptr, 0); }
  void V4(const char* name, unsigned flags, const char* ip, const char* mask) {
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, ip, &addr.sin_addr);
    sockaddr_in netmask = {};
    netmask.sin_family = AF_INET;
    ::inet_pton(AF_INET, mask, &netmask.sin_addr);
    Add(name, flags, reinterpret_cast<sockaddr*>(&addr), sizeof(addr),
        reinterpret_cast<sockaddr*>(&netmask));
  }
  void V6(const char* name,
          unsigned flags,
          const char* ip,
          int length,
          uint32_t scope) {
    sockaddr_in6 addr = {};
    addr.sin6_family = AF_INET6;
    addr.sin6_scope_id = scope;
    ::inet_pton(AF_INET6, ip, &addr.sin6_addr);
    sockaddr_in6 netmask = {};
    netmask.sin6_family = AF_INET6;
    // Sets the first |length| bits from the top of each byte: for a length of 10, byte 0 becomes
    // 0xff and byte 1 becomes 0xc0.
    for (int i = 0; i < length; ++i)
      netmask.sin6_addr.s6_addr[i / 8] |= 0x80 >> (i % 8);
    Add(name, flags, reinterpret_cast<sockaddr*>(&addr), sizeof(addr),
        reinterpret_cast<sockaddr*>(&netmask));
  }
  // The entries are chained here and not in Add, because a growing vector may move them and leave
  // old links dangling. The result is valid until the next entry is added; the last entry keeps
  // the null link it was created with.
  const ifaddrs* list() {
    for (size_t i = 0; i + 1 < entries_.size(); ++i)
      entries_[i].ifa_next = &entries_[i + 1];
    return entries_.empty() ? nullptr : &entries_[0];
  }

 private:
  // |size| applies to both |addr| and |netmask|, so they must be of the same kind, and a netmask
  // may be left out only together with the address. The name is kept as a pointer, not copied; the
  // string literals used by the tests outlive the list.
  void Add(const char* name,
           unsigned flags,
           const sockaddr* addr,
           size_t size,
           const sockaddr* netmask = nullptr) {
    ifaddrs entry = {};
    entry.ifa_name = const_cast<char*>(name);
    entry.ifa_flags = flags;
    if (addr) {
      // The caller's structures are locals that end with V4 or V6, so copies are kept. Appending
      // to a deque does not move its elements, and the pointers stored in earlier entries stay
      // good.
      storage_.emplace_back();
      memcpy(&storage_.back(), addr, size);
      entry.ifa_addr = reinterpret_cast<sockaddr*>(&storage_.back());
      storage_.emplace_back();
      memcpy(&storage_.back(), netmask, size);
      entry.ifa_netmask = reinterpret_cast<sockaddr*>(&storage_.back());
    }
    entries_.push_back(entry);
  }

  std::vector<ifaddrs> entries_;
  std::deque<sockaddr_storage> storage_;  // stable addresses
};

LinkKind StubLinkKind(const std::string& name) {
  LinkKind kind;
  if (name == "eth0")
    kind.arphrd_type = ARPHRD_ETHER;
  // A wireless link carries the Ethernet ARPHRD type too; the extra flag alone tells it from eth0.
  if (name == "wlan0") {
    kind.arphrd_type = ARPHRD_ETHER;
    kind.wireless = true;
  }
  return kind;  // lo: unknown to sysfs, found by its flag
}

TEST(AdaptersFromIfAddrsTest, GroupsEntriesIntoAdapters) {
  // Both flags are needed for an adapter to count as up: wlan0 below has IFF_UP without
  // IFF_RUNNING and must come out as down.
  const unsigned kUp = IFF_UP | IFF_RUNNING;
  IfAddrsBuilder b;
  b.Link("lo", kUp | IFF_LOOPBACK);
  b.Link("eth0", kUp);
  b.Link("wlan0", IFF_UP);  // no carrier
  b.V4("lo", kUp | IFF_LOOPBACK, "127.0.0.1", "255.0.0.0");
  b.V4("eth0", kUp, "192.168.1.5", "255.255.255.0");
  b.V4("eth0", kUp, "192.168.1.6", "255.255.255.0");
  b.V4("eth0", kUp, "10.1.2.3", "255.255.0.0");
  b.V6("eth0", kUp, "2001:db8::5", 64, 2);
  // Comes after all of eth0's entries but must join the first adapter, as its second address;
  // grouping goes by name and not by neighbouring entries.
  b.V6("lo", kUp | IFF_LOOPBACK, "::1", 128, 0);
  std::vector<AdapterInfo> adapters =
      AdaptersFromIfAddrs(b.list(), &StubLinkKind);

  ASSERT_EQ(3u, adapters.size());
  EXPECT_EQ(u"lo", adapters[0].description);
  EXPECT_EQ(kIfTypeSoftwareLoopback, adapters[0].if_type);
  EXPECT_TRUE(adapters[0].up);
  ASSERT_EQ(2u, adapters[0].unicast.size());
  EXPECT_EQ(Ip("::1"), adapters[0].unicast[1].ip);

  const AdapterInfo& eth = adapters[1];
  EXPECT_EQ(u"eth0", eth.description);
  EXPECT_EQ(kIfTypeEthernet, eth.if_type);
  EXPECT_TRUE(eth.up);
  ASSERT_EQ(4u, eth.unicast.size());
  EXPECT_EQ(Ip("192.168.1.5"), eth.unicast[0].ip);
  EXPECT_EQ(Ip("2001:db8::5"), eth.unicast[3].ip);
  EXPECT_EQ(2, eth.unicast[3].scope_id);
  ASSERT_EQ(3u, eth.prefixes.size());  // 192.168.1.0/24 once
  EXPECT_EQ(Ip("192.168.1.0"), eth.prefixes[0].prefix);
  EXPECT_EQ(24, eth.prefixes[0].length);
  EXPECT_EQ(Ip("10.1.0.0"), eth.prefixes[1].prefix);
  EXPECT_EQ(16, eth.prefixes[1].length);
  EXPECT_EQ(Ip("2001:db8::"), eth.prefixes[2].prefix);
  EXPECT_EQ(64, eth.prefixes[2].length);

  EXPECT_EQ(u"wlan0", adapters[2].description);
  EXPECT_EQ(kIfTypeIeee80211, adapters[2].if_type);
  EXPECT_FALSE(adapters[2].up);
  EXPECT_TRUE(adapters[2].unicast.empty());

  // Names are bytes: UTF-8 is read as such, other bytes become U+FFFD.
  IfAddrsBuilder names;
  names.Link("caf\xc3\xa9", kUp);
  // 0xff can never occur in UTF-8, and 0xe2 0x82 begins a three-byte character whose last byte is
  // missing. Each of the three bytes is replaced separately, hence three U+FFFD.
  names.Link("x\xff\xe2\x82", kUp);
  adapters = AdaptersFromIfAddrs(names.list(), &StubLinkKind);
  ASSERT_EQ(2u, adapters.size());
  EXPECT_EQ(u"caf\u00e9", adapters[0].description);
  EXPECT_EQ(u"x\ufffd\ufffd\ufffd", adapters[1].description);
}

TEST(AdaptersFromIfAddrsTest, LinkTypes) {
  // The ARPHRD type alone does not settle the result: ARPHRD_ETHER becomes Ethernet or IEEE 802.11
  // depending on the wireless flag. A type without a mapping, such as InfiniBand, and the unknown
  // -1 both end as kIfTypeOther.
  const struct {
    int arphrd;
    bool wireless;
    int32_t expected;
  } kCases[] = {
      {ARPHRD_LOOPBACK, false, kIfTypeSoftwareLoopback},
      {ARPHRD_ETHER, false, kIfTypeEthernet},
      {ARPHRD_ETHER, true, kIfTypeIeee80211},
      {ARPHRD_IEEE80211_RADIOTAP, false, kIfTypeIeee80211},
      {ARPHRD_PPP, false, kIfTypePpp},
      {ARPHRD_NONE, false, kIfTypeTunnel},
      {ARPHRD_SIT, false, kIfTypeTunnel},
      {ARPHRD_INFINIBAND, false, kIfTypeOther},
      {-1, false, kIfTypeOther},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arphrd);
    LinkKind kind;
    kind.arphrd_type = c.arphrd;
    kind.wireless = c.wireless;
    EXPECT_EQ(c.expected, IfTypeFromLinkKind(kind));
  }
  // Names that are no single path component are not looked up.
  EXPECT_EQ(-1, ReadLinkKind("../lo").arphrd_type);
  EXPECT_EQ(-1, ReadLinkKind("").arphrd_type);
}

// This machine's own adapters: the loopback is always there.
TEST(SystemAdapterSourceTest, FindsTheLoopback) {
  SystemAdapterSource source;
  std::vector<AdapterInfo> adapters;
  ASSERT_TRUE(source.GetAdapters(&adapters));
  // Looks for the type instead of the name "lo", so the whole path from the interface's flags or
  // sysfs to the record is tested.
  auto lo =
      std::find_if(adapters.begin(), adapters.end(), [](const AdapterInfo& a) {
        return a.if_type == kIfTypeSoftwareLoopback;
      });
  // Must stop the test on failure, because the lines below read through the iterator.
  ASSERT_NE(lo, adapters.end());
  EXPECT_TRUE(lo->up);
  bool has_127 = false;
  // Other addresses on the loopback are allowed; ::1 is not asked for, since a machine may run
  // without IPv6.
  for (const AdapterInfo::Address& a : lo->unicast)
    has_127 |= a.ip == Ip("127.0.0.1");
  EXPECT_TRUE(has_127);
}

}  // namespace
}  // namespace rtc

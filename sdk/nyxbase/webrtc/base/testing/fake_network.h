#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/network.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {

// An adapter that is up, with one address and its prefix for each
// "address/length" text ("192.168.1.5/24", "2001:db8::5/64"). A malformed
// text fails the calling test.
AdapterInfo MakeAdapter(const std::string& description,
                        const std::vector<std::string>& addresses,
                        int32_t if_type = kIfTypeEthernet);

// An adapter list that tests fill: what BasicNetworkManager enumerates in
// place of the machine's adapters. Safe to change from the test's thread
// while the manager enumerates on its own.
class FakeAdapterSource : public AdapterSource {
 public:
  FakeAdapterSource() {}

  bool GetAdapters(std::vector<AdapterInfo>* adapters) override;

  void SetAdapters(const std::vector<AdapterInfo>& adapters);
  std::vector<AdapterInfo> adapters() const;
  // Edits the list in place, under the lock.
  template <class F>
  void Edit(F&& edit) {
    CritScope lock(&crit_);
    edit(&adapters_);
  }
  // While set, GetAdapters fails as a failing system call would.
  void set_fail(bool fail);
  // How often the list was read.
  int calls() const;

 private:
  mutable CriticalSection crit_;
  std::vector<AdapterInfo> adapters_;
  bool fail_ = false;
  int calls_ = 0;

  RTC_DISALLOW_COPY_AND_ASSIGN(FakeAdapterSource);
};

// A BasicNetworkManager over a fake adapter list, for tests of what uses
// networks. Interfaces added with AddInterface live on named adapters, each
// address a network of its own (full-length prefix); removing one leaves its
// adapter in place, so the other networks keep their names and keys.
class FakeNetworkManager : public BasicNetworkManager {
 public:
  FakeNetworkManager();

  void AddInterface(const SocketAddress& iface,
                    const std::string& adapter_description = "test");
  void RemoveInterface(const SocketAddress& iface);

  FakeAdapterSource* adapters() { return source_; }

 private:
  explicit FakeNetworkManager(FakeAdapterSource* source);

  FakeAdapterSource* source_;  // owned by the base
};

}  // namespace rtc

/*
 * Supplies network tests with an adapter list held in memory. Text or socket addresses become
 * AdapterInfo entries, the source keeps them under one lock, and the manager's base class reads
 * them through GetAdapters. AddInterface and RemoveInterface change that same list in place, so an
 * edit shows up at the next enumeration.
 */
#include "webrtc/base/testing/fake_network.h"

#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "gtest/gtest.h"
#include "webrtc/base/socket.h"

namespace rtc {

AdapterInfo MakeAdapter(const std::string& description,
                        const std::vector<std::string>& addresses,
                        int32_t if_type) {
  AdapterInfo adapter;
  // Widens byte by byte, so only ASCII descriptions come through unchanged.
  adapter.description.assign(description.begin(), description.end());
  adapter.if_type = if_type;
  adapter.up = true;
  for (const std::string& text : addresses) {
    const size_t slash = text.find('/');
    AdapterInfo::Address address;
    if (slash == std::string::npos ||
        !IPFromString(text.substr(0, slash), &address.ip)) {
      ADD_FAILURE() << "not an address/length: " << text;
      // The failure is non-fatal: the bad text is skipped and the remaining addresses are still
      // added.
      continue;
    }
    const int length = atoi(text.c_str() + slash + 1);
    adapter.unicast.push_back(address);
    AdapterInfo::Prefix prefix;
    prefix.prefix = TruncateIP(address.ip, length);
    prefix.length = length;
    adapter.prefixes.push_back(prefix);
  }
  return adapter;
}

bool FakeAdapterSource::GetAdapters(std::vector<AdapterInfo>* adapters) {
  CritScope lock(&crit_);
  // Counted before the failure check, so failed reads count too; those leave the caller's list
  // untouched.
  ++calls_;
  if (fail_)
    return false;
  *adapters = adapters_;
  return true;
}

void FakeAdapterSource::SetAdapters(const std::vector<AdapterInfo>& adapters) {
  CritScope lock(&crit_);
  adapters_ = adapters;
}

std::vector<AdapterInfo> FakeAdapterSource::adapters() const {
  CritScope lock(&crit_);
  return adapters_;
}

void FakeAdapterSource::set_fail(bool fail) {
  CritScope lock(&crit_);
  fail_ = fail;
}

int FakeAdapterSource::calls() const {
  CritScope lock(&crit_);
  return calls_;
}

FakeNetworkManager::FakeNetworkManager()
    : FakeNetworkManager(new FakeAdapterSource()) {}

FakeNetworkManager::FakeNetworkManager(FakeAdapterSource* source)
    : BasicNetworkManager(std::unique_ptr<AdapterSource>(source)),
      source_(source) {}

void FakeNetworkManager::AddInterface(const SocketAddress& iface,
                                      const std::string& adapter_description) {
  const std::u16string description(adapter_description.begin(),
                                   adapter_description.end());
  const IPAddress& ip = iface.ipaddr();
  // Lookup and both appends share one hold of the lock, so a concurrent enumeration never sees an
  // address without its prefix.
  source_->Edit([&](std::vector<AdapterInfo>* adapters) {
    auto adapter = std::find_if(
        adapters->begin(), adapters->end(),
        [&](const AdapterInfo& a) { return a.description == description; });
    if (adapter == adapters->end()) {
      adapters->push_back(MakeAdapter(adapter_description, {}));
      // push_back may reallocate and invalidate the iterator, so it is taken anew.
      adapter = adapters->end() - 1;
    }
    AdapterInfo::Address address;
    address.ip = ip;
    adapter->unicast.push_back(address);
    AdapterInfo::Prefix prefix;
    prefix.prefix = ip;
    prefix.length = ip.family() == kAfInet6 ? 128 : 32;
    adapter->prefixes.push_back(prefix);
  });
}

// The port is ignored, and every copy of the address goes, on whichever adapter it sits.
void FakeNetworkManager::RemoveInterface(const SocketAddress& iface) {
  const IPAddress& ip = iface.ipaddr();
  source_->Edit([&](std::vector<AdapterInfo>* adapters) {
    for (AdapterInfo& adapter : *adapters) {
      adapter.unicast.erase(
          std::remove_if(
              adapter.unicast.begin(), adapter.unicast.end(),
              [&](const AdapterInfo::Address& a) { return a.ip == ip; }),
          adapter.unicast.end());
      adapter.prefixes.erase(
          std::remove_if(
              adapter.prefixes.begin(), adapter.prefixes.end(),
              [&](const AdapterInfo::Prefix& p) { return p.prefix == ip; }),
          adapter.prefixes.end());
    }
  });
}

}  // namespace rtc

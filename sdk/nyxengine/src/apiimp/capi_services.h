#pragma once

// The adapter slot of a process-wide service (record, outgoing devices).
// The services hand each event to the main thread as a call that holds
// the listener's address, so an adapter that the service no longer holds
// may still be called by a delivery already queued. A replaced or ended
// adapter is therefore kept, not deleted: it is a copy of a small table.

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "src/apiimp/capi_frame.h"

namespace rtcimp {

template <typename Adapter>
void RetireServiceAdapter(std::unique_ptr<Adapter> adapter) {
  if (!adapter)
    return;
  static std::mutex* mutex = new std::mutex;
  static auto* retired = new std::vector<std::unique_ptr<Adapter>>;
  std::lock_guard<std::mutex> lock(*mutex);
  retired->push_back(std::move(adapter));
}

// A new adapter for |table| becomes the service's listener; 1015 without a
// service (the engine does not work).
template <typename Adapter, typename Service, typename Table>
int InitServiceAdapter(AdapterSlot<Adapter>& slot,
                       Service* service,
                       const Table* table) {
  if (!service)
    return kCapiWrongStatus;
  std::unique_ptr<Adapter> next(new Adapter(table));
  const int rv = service->setListener(next.get());
  RetireServiceAdapter(slot.exchange(std::move(next)));
  return rv;
}

// The service forgets the adapter (a service gone with the engine holds
// none); 0 also without one.
template <typename Adapter, typename Service>
int UninitServiceAdapter(AdapterSlot<Adapter>& slot, Service* service) {
  if (!slot.get())
    return kCapiOk;
  if (service)
    service->setListener(nullptr);
  RetireServiceAdapter(slot.exchange(nullptr));
  return kCapiOk;
}

}  // namespace rtcimp

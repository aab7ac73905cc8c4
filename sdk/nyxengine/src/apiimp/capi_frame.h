#pragma once

// What every C family shares: the copy-out of texts and record arrays, the
// argument checks with their failure line, the adapter base that holds a
// callback table, and the process-wide adapter slots and registries.

#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "nyx/nyx_capi.h"
#include "nyx_export.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

constexpr int kCapiOk = NYX_OK;
constexpr int kCapiMemory = NYX_ERR_MEMORY;
constexpr int kCapiIllegalArgument = NYX_ERR_ILLEGAL_ARGUMENT;
constexpr int kCapiWrongStatus = NYX_ERR_WRONG_STATUS;
constexpr int kCapiNeedMoreBuff = NYX_ERR_NEED_MORE_BUFF;

// Copies |text| into |buffer| of |size| bytes, always terminated inside it;
// |size| becomes the number of characters written. 1008 for a null buffer,
// 1019 when the text and its terminator do not fit (the text is cut).
NYX_VISIBLE int StringCpp2C(const std::string& text,
                            char* buffer,
                            unsigned int& size);

// Copies |text| into a fixed text field of a C record, terminated and cut
// to fit.
template <size_t N>
void CopyTextField(const std::string& text, char (&field)[N]) {
  const size_t n = std::min(text.size(), N - 1);
  memcpy(field, text.data(), n);
  memset(field + n, 0, N - n);
}

// A text field of a record the application filled: read up to the field's
// end even when the application left no terminator.
template <size_t N>
std::string TextOfField(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// A text argument; a null pointer reads as the empty text.
inline std::string TextOf(const char* text) {
  return text ? std::string(text) : std::string();
}

// Copies the first min(*count, list size) records of |list| into |array|
// with |convert(engine_record, c_record&)|; *count becomes that number.
// 1008 for a null count or array; a longer list is cut without an error.
template <typename List, typename CRecord, typename Convert>
int CopyArrayOut(const List& list,
                 unsigned int* count,
                 CRecord* array,
                 Convert convert) {
  if (int rv = InputPointArgValid(count))
    return rv;
  if (*count && !array)
    return InputPointArgValid(array);
  unsigned int n = 0;
  for (const auto& item : list) {
    if (n == *count)
      break;
    convert(item, array[n]);
    ++n;
  }
  *count = n;
  return kCapiOk;
}

// Writes the failure line of a wrapper: "<path>:<line>, <function> Failed:
// (RT_FAILED(rv))" at severity error.
NYX_VISIBLE void LogCapiFailure(const char* path, int line, const char* function);

}  // namespace rtcimp

// Each family's source file defines NYX_CAPI_SOURCE, the path its failure
// lines name, before it includes this header.
#define NYX_CAPI_FAILED(function) \
  ::rtcimp::LogCapiFailure(NYX_CAPI_SOURCE, __LINE__, function)

// Runs one check; on failure logs the wrapper's line and returns the code.
#define NYX_CAPI_CHECK(check)                    \
  do {                                           \
    const int nyx_capi_rv = (check);             \
    if (nyx_capi_rv != 0) {                      \
      NYX_CAPI_FAILED(__func__);                 \
      return nyx_capi_rv;                        \
    }                                            \
  } while (0)

#define NYX_CAPI_CHECK_HANDLE(handle) \
  NYX_CAPI_CHECK(::rtcimp::InputHandleArgValid(handle))
#define NYX_CAPI_CHECK_POINT(pointer) \
  NYX_CAPI_CHECK(::rtcimp::InputPointArgValid(pointer))

// A value-returning wrapper's handle test: logs "0 == handle" and returns
// |value|.
#define NYX_CAPI_CHECK_HANDLE_VALUE(handle, value)                   \
  do {                                                               \
    if (!(handle)) {                                                 \
      RTLOG(LS_ERROR) << NYX_CAPI_SOURCE << ":" << __LINE__ << ", "  \
                      << __func__ << " Failed: " << "0 == handle";   \
      return value;                                                  \
    }                                                                \
  } while (0)

// A value-returning wrapper's test of a pointer: logs |text| and answers 0.
#define NYX_CAPI_NULL_VALUE(pointer, text)                          \
  do {                                                              \
    if (!(pointer)) {                                               \
      RTLOG(LS_ERROR) << NYX_CAPI_SOURCE << ":" << __LINE__ << ", " \
                      << __func__ << " Failed: " << text;           \
      return 0;                                                     \
    }                                                               \
  } while (0)

namespace rtcimp {

// The base of every adapter: the application's callback table, copied by
// value (all entries null for a null table), and the handle the adapter's
// callbacks pass first (null for the engine and the services).
template <typename Table>
class CapiAdapter {
 public:
  CapiAdapter(const Table* table, void* handle) : handle_(handle) {
    if (table)
      table_ = *table;
    else
      memset(&table_, 0, sizeof(table_));
  }
  void* handle() const { return handle_; }
  const Table& table() const { return table_; }

 protected:
  Table table_;
  void* handle_;
};

// One adapter at a time (the engine, each service). Replacing hands back
// the previous adapter so that the caller detaches it before deleting it.
template <typename Adapter>
class AdapterSlot {
 public:
  std::unique_ptr<Adapter> exchange(std::unique_ptr<Adapter> next) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(adapter_, next);
    return next;
  }
  Adapter* get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return adapter_.get();
  }

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<Adapter> adapter_;
};

// The adapters of one family, one per engine object, found by its handle.
template <typename Adapter>
class AdapterRegistry {
 public:
  Adapter* find(const void* handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& a : adapters_)
      if (a->handle() == handle)
        return a.get();
    return nullptr;
  }
  // Adds |adapter| unless one for its handle is there; returns the one in
  // force.
  Adapter* add(std::unique_ptr<Adapter> adapter) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& a : adapters_)
      if (a->handle() == adapter->handle())
        return a.get();
    adapters_.push_back(std::move(adapter));
    return adapters_.back().get();
  }
  // Takes the adapter of |handle| out of the registry (null if none).
  std::unique_ptr<Adapter> remove(const void* handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = adapters_.begin(); it != adapters_.end(); ++it) {
      if ((*it)->handle() == handle) {
        std::unique_ptr<Adapter> out = std::move(*it);
        adapters_.erase(it);
        return out;
      }
    }
    return nullptr;
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return adapters_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Adapter>> adapters_;
};

// Whether the engine works: module families end only while it does.
bool EngineWorking();

// The init of a module family: writes the module's handle to |out|; the
// first adapter of a module stays in force, a later table is ignored.
template <typename Adapter, typename Module, typename Table>
int InitModuleAdapter(AdapterRegistry<Adapter>& registry,
                      Module* module,
                      const Table* table,
                      NYXHandle* out) {
  *out = module;
  if (registry.find(module))
    return kCapiOk;
  Adapter* adapter = registry.add(std::unique_ptr<Adapter>(
      new Adapter(table, module)));
  module->setListener(adapter);
  return kCapiOk;
}

// The uninit of a module family: 1015 while the engine does not work;
// otherwise the module no longer hears the adapter, which is then deleted.
template <typename Adapter, typename Module>
int UninitModuleAdapter(AdapterRegistry<Adapter>& registry, Module* module) {
  if (!EngineWorking())
    return kCapiWrongStatus;
  module->setListener(nullptr);
  registry.remove(module);
  return kCapiOk;
}

// What a room's uninit ends first: each module family present registers the
// end of its C layer for a room; they run in ascending |order| (local
// record 0, audio devices 1, audio 2, camera devices 3, video 4, screen 5,
// user manager 6, chat 7), their results ignored.
using RoomModuleEnder = void (*)(NYXHandle room);
NYX_VISIBLE void RegisterRoomModuleEnder(int order, RoomModuleEnder ender);
// Runs the registered enders for |room|.
void EndRoomModules(NYXHandle room);

// The modules of one family the C layer was given, by room: a room's end
// ends only what its application began (asking the room for its module
// would make one).
template <typename Module>
class RoomModules {
 public:
  void note(NYXHandle room, Module* module) {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_[room] = module;
  }
  Module* find(NYXHandle room) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = modules_.find(room);
    return it == modules_.end() ? nullptr : it->second;
  }
  Module* take(NYXHandle room) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = modules_.find(room);
    if (it == modules_.end())
      return nullptr;
    Module* module = it->second;
    modules_.erase(it);
    return module;
  }

 private:
  mutable std::mutex mutex_;
  std::map<NYXHandle, Module*> modules_;
};

}  // namespace rtcimp

// Registers |ender| at load time, from the family's source file.
#define NYX_CAPI_ROOM_MODULE_ENDER(order, ender)              \
  static const bool nyx_capi_ender_registered_##order = [] {   \
    ::rtcimp::RegisterRoomModuleEnder(order, ender);         \
    return true;                                             \
  }()

// The local record module's C functions and the adapter that hands a
// stream-out recorder's frames to the application's table.
//
// Frames come on the recorders' media threads while the application makes
// its calls: the registry of holders is guarded, and an adapter is deleted
// only after its recorder was stopped and no delivery is in progress.

#define NYX_CAPI_SOURCE "../../src/apiimp/localrecord_c.cc"

#include "nyx/nyx_capi_localrecord.h"

#include <string.h>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "nyx/nyx_local_record.h"
#include "nyx/nyx_room.h"
#include "src/apiimp/capi_frame.h"
#include "src/nyxbase/rtguid.h"

namespace rtcimp {

class StreamOutListener : public vexo::nyx::IMLocalRecord::StreamOut {
 public:
  StreamOutListener(const NYXLocalRecordCallback& table,
                    const std::string& recorderId)
      : table_(table), recorderId_(recorderId) {}
  ~StreamOutListener() override {}

  // The module passes its own reference to the id; the adapter's copy is
  // the text the application was given.
  void onVideoData(const std::string&,
                   int64_t timestamp,
                   int width,
                   int height,
                   bool keyFrame,
                   const uint8_t* data,
                   int length) override {
    std::shared_lock<std::shared_mutex> deliver(lock_);
    if (closed_ || !table_.onVideoFrame)
      return;
    table_.onVideoFrame(recorderId_.c_str(), timestamp, width, height,
                        keyFrame, data, length);
  }
  void onAudioData(const std::string&,
                   int64_t timestamp,
                   int sampleRate,
                   int channels,
                   const uint8_t* data,
                   int length) override {
    std::shared_lock<std::shared_mutex> deliver(lock_);
    if (closed_ || !table_.onAudioFrame)
      return;
    table_.onAudioFrame(recorderId_.c_str(), timestamp, sampleRate, channels,
                        reinterpret_cast<const short*>(data), length);
  }

  // Waits for the deliveries in progress; none reaches the table after.
  void close() {
    std::unique_lock<std::shared_mutex> hold(lock_);
    closed_ = true;
  }

  const std::string& recorderId() const { return recorderId_; }

 private:
  const NYXLocalRecordCallback table_;
  const std::string recorderId_;
  std::shared_mutex lock_;
  bool closed_ = false;
};

namespace {

using Adapters = std::vector<std::unique_ptr<StreamOutListener>>;

// The stream-out adapters of one local-record handle.
struct StreamOutHolder {
  vexo::nyx::IMLocalRecord* handle;
  Adapters adapters;
};

class Holders {
 public:
  // Adds an empty holder for |handle| unless there is one.
  void add(vexo::nyx::IMLocalRecord* handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!findLocked(handle))
      holders_.push_back(
          std::unique_ptr<StreamOutHolder>(new StreamOutHolder{handle, {}}));
  }
  bool has(const void* handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    return findLocked(handle) != nullptr;
  }
  // Appends |adapter| to the holder of |handle|; false (the adapter given
  // back untouched) when there is none.
  bool append(const void* handle, std::unique_ptr<StreamOutListener>& adapter) {
    std::lock_guard<std::mutex> hold(mutex_);
    StreamOutHolder* holder = findLocked(handle);
    if (!holder)
      return false;
    holder->adapters.push_back(std::move(adapter));
    return true;
  }
  // Takes the adapters of |recorderId| (every adapter for an empty id) out
  // of the holder of |handle|.
  Adapters take(const void* handle, const std::string* recorderId) {
    Adapters out;
    std::lock_guard<std::mutex> hold(mutex_);
    StreamOutHolder* holder = findLocked(handle);
    if (!holder)
      return out;
    Adapters& list = holder->adapters;
    for (auto it = list.begin(); it != list.end();) {
      if (!recorderId || (*it)->recorderId() == *recorderId) {
        out.push_back(std::move(*it));
        it = list.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }
  // Takes the holder of |handle| out of the registry.
  std::unique_ptr<StreamOutHolder> remove(const void* handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto it = holders_.begin(); it != holders_.end(); ++it) {
      if ((*it)->handle == handle) {
        std::unique_ptr<StreamOutHolder> out = std::move(*it);
        holders_.erase(it);
        return out;
      }
    }
    return nullptr;
  }

 private:
  StreamOutHolder* findLocked(const void* handle) {
    for (const auto& holder : holders_)
      if (holder->handle == handle)
        return holder.get();
    return nullptr;
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<StreamOutHolder>> holders_;
};

Holders& TheHolders() {
  static Holders* holders = new Holders;
  return *holders;
}

// The local-record handles the application inited, by room.
RoomModules<vexo::nyx::IMLocalRecord>& RecordsByRoom() {
  static auto* records = new RoomModules<vexo::nyx::IMLocalRecord>;
  return *records;
}

vexo::nyx::IMLocalRecord* RecordOf(NYXHandle localRecord) {
  return static_cast<vexo::nyx::IMLocalRecord*>(localRecord);
}

// Closes and deletes adapters whose recorders were stopped (outside the
// registry's lock: a delivery in progress may call back into this family).
void Retire(Adapters adapters) {
  for (auto& adapter : adapters)
    adapter->close();
}

// Ends what the family holds for |localRecord|: its stream-out recorders
// stop before their adapters go (file recorders keep recording).
void EndHolder(NYXHandle localRecord) {
  std::unique_ptr<StreamOutHolder> holder = TheHolders().remove(localRecord);
  if (!holder)
    return;
  for (const auto& adapter : holder->adapters)
    holder->handle->stopRecorder(adapter->recorderId());
  Retire(std::move(holder->adapters));
}

// The end of the family's C layer when its room ends: the room's module
// goes with the room, so a later uninit of its handle finds nothing to do.
void EndRoomLocalRecord(NYXHandle room) {
  if (vexo::nyx::IMLocalRecord* module = RecordsByRoom().take(room))
    EndHolder(module);
}

// The id a create asks for: the buffer's text up to *size bytes, or a new
// one when that is empty. 1008 for a null buffer or size, a negative size;
// 1019 (with *size the id's length) when the id and its terminator do not
// fit the buffer.
int WantedId(const char* buffer, int* size, std::string& id) {
  if (int rv = InputPointArgValid(buffer))
    return rv;
  if (int rv = InputPointArgValid(size))
    return rv;
  if (*size < 0)
    return kCapiIllegalArgument;
  id.assign(buffer, strnlen(buffer, static_cast<size_t>(*size)));
  if (id.empty())
    id = rtcbase::GenerateGUID();
  if (id.size() >= static_cast<size_t>(*size)) {
    *size = static_cast<int>(id.size());
    return kCapiNeedMoreBuff;
  }
  return kCapiOk;
}

// The id written back: terminated inside the buffer, *size its length.
void CopyIdBack(const std::string& id, char* buffer, int* size) {
  memcpy(buffer, id.data(), id.size());
  buffer[id.size()] = '\0';
  *size = static_cast<int>(id.size());
}

}  // namespace
}  // namespace rtcimp

// Before the media modules it records.
NYX_CAPI_ROOM_MODULE_ENDER(0, rtcimp::EndRoomLocalRecord);

extern "C" {

int nyx_localrecord_init(NYXHandle room, NYXHandle* localRecord) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(localRecord);
  vexo::nyx::IMLocalRecord* module = vexo::nyx::IMLocalRecord::getRecord(
      static_cast<vexo::nyx::IRoom*>(room));
  NYX_CAPI_CHECK_HANDLE(module);
  *localRecord = module;
  rtcimp::TheHolders().add(module);
  rtcimp::RecordsByRoom().note(room, module);
  return rtcimp::kCapiOk;
}

int nyx_localrecord_uninit(NYXHandle localRecord) {
  NYX_CAPI_CHECK_HANDLE(localRecord);
  if (!rtcimp::EngineWorking())
    return rtcimp::kCapiWrongStatus;
  // A stream-out recorder would go on calling its adapter.
  rtcimp::EndHolder(localRecord);
  return rtcimp::kCapiOk;
}

int nyx_localrecord_createRecorder(NYXHandle localRecord,
                                   const char* filePath,
                                   char* recorderId,
                                   int* size,
                                   bool continueDecode) {
  NYX_CAPI_CHECK_HANDLE(localRecord);
  NYX_CAPI_CHECK_POINT(filePath);
  std::string id;
  NYX_CAPI_CHECK(rtcimp::WantedId(recorderId, size, id));
  const int rv =
      rtcimp::RecordOf(localRecord)->createRecorder(filePath, id,
                                                    continueDecode);
  if (rv == 0)
    rtcimp::CopyIdBack(id, recorderId, size);
  return rv;
}

int nyx_localrecord_createRecorderWithStreamOut(
    NYXHandle localRecord,
    const NYXLocalRecordCallback* cb,
    char* recorderId,
    int* size,
    bool continueDecode) {
  NYX_CAPI_CHECK_HANDLE(localRecord);
  NYX_CAPI_CHECK_POINT(cb);
  std::string id;
  NYX_CAPI_CHECK(rtcimp::WantedId(recorderId, size, id));
  rtcimp::Holders& holders = rtcimp::TheHolders();
  // Without a holder the adapter would have no owner: nothing is made.
  if (!holders.has(localRecord)) {
    RTLOG(LS_ERROR) << __func__ << ": "
                    << "invalid handle, getItem failed. handle:"
                    << reinterpret_cast<uintptr_t>(localRecord);
    return rtcimp::kCapiWrongStatus;
  }
  vexo::nyx::IMLocalRecord* module = rtcimp::RecordOf(localRecord);
  std::unique_ptr<rtcimp::StreamOutListener> adapter(
      new rtcimp::StreamOutListener(*cb, id));
  const int rv = module->createRecorder(adapter.get(), id, continueDecode);
  if (rv != 0) {
    RTLOG(LS_ERROR) << __func__ << ": "
                    << "createRecorder failed. handle:"
                    << reinterpret_cast<uintptr_t>(localRecord);
    return rv;
  }
  rtcimp::CopyIdBack(id, recorderId, size);
  if (!holders.append(localRecord, adapter)) {
    // The holder went meanwhile (an uninit on another thread).
    RTLOG(LS_ERROR) << __func__ << ": "
                    << "invalid handle, getItem failed. handle:"
                    << reinterpret_cast<uintptr_t>(localRecord);
    module->stopRecorder(id);
    adapter->close();
    return rtcimp::kCapiWrongStatus;
  }
  return rtcimp::kCapiOk;
}

int nyx_localrecord_selectVideo4Recorder(NYXHandle localRecord,
                                         const char* recorderId,
                                         const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(localRecord);
  NYX_CAPI_CHECK_POINT(recorderId);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::RecordOf(localRecord)->selectVideo4Recorder(recorderId,
                                                             deviceId);
}

int nyx_localrecord_selectAudio4Recorder(NYXHandle localRecord,
                                         const char* recorderId,
                                         const char* userId) {
  NYX_CAPI_CHECK_HANDLE(localRecord);
  NYX_CAPI_CHECK_POINT(recorderId);
  NYX_CAPI_CHECK_POINT(userId);
  return rtcimp::RecordOf(localRecord)->selectAudio4Recorder(recorderId,
                                                             userId);
}

int nyx_localrecord_selectAllAudio4Recorder(NYXHandle localRecord,
                                            const char* recorderId) {
  NYX_CAPI_CHECK_HANDLE(localRecord);
  NYX_CAPI_CHECK_POINT(recorderId);
  return rtcimp::RecordOf(localRecord)->selectAllAudio4Recorder(recorderId);
}

int nyx_localrecord_selectAllAudioWithoutMe4Recorder(NYXHandle localRecord,
                                                     const char* recorderId) {
  NYX_CAPI_CHECK_HANDLE(localRecord);
  NYX_CAPI_CHECK_POINT(recorderId);
  return rtcimp::RecordOf(localRecord)->selectAllAudioWithoutMe4Recorder(
      recorderId);
}

int nyx_localrecord_stopRecorder(NYXHandle localRecord,
                                 const char* recorderId) {
  NYX_CAPI_CHECK_HANDLE(localRecord);
  NYX_CAPI_CHECK_POINT(recorderId);
  const std::string id(recorderId);
  const int rv = rtcimp::RecordOf(localRecord)->stopRecorder(id);
  rtcimp::Retire(rtcimp::TheHolders().take(localRecord, &id));
  return rv;
}

int nyx_localrecord_stopRecorderAll(NYXHandle localRecord) {
  NYX_CAPI_CHECK_HANDLE(localRecord);
  const int rv = rtcimp::RecordOf(localRecord)->stopRecorderAll();
  rtcimp::Retire(rtcimp::TheHolders().take(localRecord, nullptr));
  return rv;
}

}  // extern "C"

// The record service's C functions and the adapter of its listener.

#define NYX_CAPI_SOURCE "../../src/apiimp/nyxrecordimp_c.cc"

#include "nyx/nyx_capi_record.h"

#include <string>
#include <vector>

#include "nyx/nyx_engine.h"
#include "nyx/nyx_record.h"
#include "src/apiimp/capi_frame.h"
#include "src/apiimp/capi_services.h"
#include "src/apiimp/capi_records.h"

namespace rtcimp {

class NYXRecordListener : public vexo::nyx::INYXRecord::IListener,
                          public CapiAdapter<NYXRecordCallback> {
 public:
  explicit NYXRecordListener(const NYXRecordCallback* table)
      : CapiAdapter<NYXRecordCallback>(table, nullptr) {}
  ~NYXRecordListener() override {}

  void onCreateRecord(unsigned callId,
                      int result,
                      const vexo::nyx::RecordInfo& info) override {
    deliver(table_.onCreateRecord, callId, result, info);
  }
  void onSelectMedia(unsigned callId,
                     int result,
                     const std::string& text1,
                     const std::string& text2) override {
    if (table_.onSelectMedia)
      table_.onSelectMedia(callId, result, text1.c_str(), text2.c_str());
  }
  void onCreateUserRecord(unsigned callId,
                          int result,
                          const vexo::nyx::RecordInfo& info) override {
    deliver(table_.onCreateUserRecord, callId, result, info);
  }
  void onStopRecord(unsigned callId,
                    int result,
                    const std::string& recordId) override {
    if (table_.onStopRecord)
      table_.onStopRecord(callId, result, recordId.c_str());
  }
  void onRecordInfo(unsigned callId,
                    int result,
                    const vexo::nyx::RecordInfo& info) override {
    deliver(table_.onRecordInfo, callId, result, info);
  }
  void onRecordInfos(unsigned callId,
                     int result,
                     unsigned total,
                     unsigned begin,
                     const std::vector<vexo::nyx::RecordInfo>& infos) override {
    if (!table_.onRecordInfos)
      return;
    std::vector<NYXRecordInfo> records(infos.size());
    for (size_t i = 0; i < infos.size(); ++i) {
      NYXRecordInfoInit(&records[i]);
      RecordCpp2C(infos[i], records[i]);
    }
    NYXRecordInfo* array = records.empty() ? nullptr : records.data();
    table_.onRecordInfos(callId, result, begin, total, &array,
                         static_cast<unsigned int>(records.size()));
    for (NYXRecordInfo& record : records)
      NYXRecordInfoRelease(&record);
  }
  void onDeleteRecord(unsigned callId,
                      int result,
                      const std::string& recordId) override {
    if (table_.onDeleteRecord)
      table_.onDeleteRecord(callId, result, recordId.c_str());
  }

 private:
  void deliver(void (*entry)(unsigned int, int, const NYXRecordInfo*),
               unsigned callId,
               int result,
               const vexo::nyx::RecordInfo& info) {
    if (!entry)
      return;
    NYXRecordInfo record;
    NYXRecordInfoInit(&record);
    RecordCpp2C(info, record);
    entry(callId, result, &record);
    NYXRecordInfoRelease(&record);
  }
};

namespace {

AdapterSlot<NYXRecordListener>& RecordSlot() {
  static AdapterSlot<NYXRecordListener>* slot =
      new AdapterSlot<NYXRecordListener>;
  return *slot;
}

// The service, null while the engine does not work.
vexo::nyx::INYXRecord* Service() {
  return vexo::nyx::INYXRecord::getRecord(vexo::nyx::INYXEngine::Instance());
}

int WithRecord(const NYXRecordInfo& c,
               int (vexo::nyx::INYXRecord::*create)(
                   unsigned&,
                   const vexo::nyx::RecordInfo&),
               unsigned int* callId) {
  vexo::nyx::INYXRecord* service = Service();
  if (!service)
    return kCapiWrongStatus;
  vexo::nyx::RecordInfo info;
  RecordC2Cpp(c, info);
  return (service->*create)(*callId, info);
}

}  // namespace

}  // namespace rtcimp

#define NYX_RECORD_SERVICE(service)       \
  vexo::nyx::INYXRecord* service = rtcimp::Service(); \
  if (!service)                           \
    return rtcimp::kCapiWrongStatus

extern "C" {

int nyx_record_init(const NYXRecordCallback* cb) {
  RTLOG(LS_INFO) << "nyx_record_init" << ": " << "cb:"
                 << static_cast<const void*>(cb);
  return rtcimp::InitServiceAdapter(rtcimp::RecordSlot(), rtcimp::Service(),
                                    cb);
}

int nyx_record_uninit(void) {
  return rtcimp::UninitServiceAdapter(rtcimp::RecordSlot(), rtcimp::Service());
}

int nyx_record_createRecord(unsigned int* callId, const NYXRecordInfo* info) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(info);
  return rtcimp::WithRecord(*info, &vexo::nyx::INYXRecord::createRecord,
                            callId);
}

int nyx_record_selectMedia4Record(unsigned int* callId,
                                  const char* recordId,
                                  const char* text1,
                                  const char* text2) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(recordId);
  NYX_CAPI_CHECK_POINT(text1);
  NYX_CAPI_CHECK_POINT(text2);
  NYX_RECORD_SERVICE(service);
  return service->selectMedia4Record(*callId, recordId, text1, text2);
}

int nyx_record_createUserRecord(unsigned int* callId,
                                const NYXRecordInfo* info) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(info);
  return rtcimp::WithRecord(*info, &vexo::nyx::INYXRecord::createUserRecord,
                            callId);
}

int nyx_record_stopRecord(unsigned int* callId, const char* recordId) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(recordId);
  NYX_RECORD_SERVICE(service);
  return service->stopRecord(*callId, recordId);
}

int nyx_record_getRecordInfo(unsigned int* callId, const char* recordId) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(recordId);
  NYX_RECORD_SERVICE(service);
  return service->getRecordInfo(*callId, recordId);
}

int nyx_record_findRecordInfos(unsigned int* callId,
                               unsigned int begin,
                               unsigned int count,
                               const char* filter) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(filter);
  NYX_RECORD_SERVICE(service);
  return service->findRecordInfos(*callId, begin, count, filter);
}

int nyx_record_deleteRecord(unsigned int* callId, const char* recordId) {
  NYX_CAPI_CHECK_POINT(callId);
  NYX_CAPI_CHECK_POINT(recordId);
  NYX_RECORD_SERVICE(service);
  return service->deleteRecord(*callId, recordId);
}

}  // extern "C"

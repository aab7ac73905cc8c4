#pragma once

// The server-side recording service: recordings of rooms, created, stopped,
// described, listed and deleted through the platform's REST service. Every
// request returns at once; its outcome comes later through the listener, on
// the SDK main thread. The engine releases it when it is released itself.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx/nyx_live.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class INYXEngine;

// A recording of the record service.
struct RecordInfo {
  String id;
  String name;
  String description;
  String tags;
  String userId;
  uint32 fileType = rft_mp4;  // a RecordFileType
  RecordAudioType audioType = ra_user_single;
  RecordVideoType videoType = rv_main;
  int64_t size = 0;
  String createTime;
  int64_t duration = 0;
  uint32 status = rec_created;  // a RecordStatus
  String roomId;
  String url;
  // Every address of the recording; after a reply is read it ends with
  // |url|.
  std::vector<String> urls;
};

class NYXENGINE_API INYXRecord {
 public:
  // Called on the SDK main thread; |result| as for the live service. A
  // failed creation reports the record asked for; a failed stop, query or
  // deletion the id asked for.
  class IListener {
   public:
    // Not called: the operations behind them are not implemented.
    virtual void onWorkingRooms(unsigned /*callId*/,
                                int /*result*/,
                                unsigned /*total*/,
                                unsigned /*begindex*/,
                                const std::vector<RoomId>& /*rooms*/) {}
    virtual void onPublishedVideos(unsigned /*callId*/,
                                   int /*result*/,
                                   const std::string& /*roomId*/,
                                   const std::vector<std::string>& /*ids*/) {}
    virtual void onCreateRecord(unsigned /*callId*/,
                                int /*result*/,
                                const RecordInfo& /*info*/) {}
    virtual void onSelectMedia(unsigned /*callId*/,
                               int /*result*/,
                               const std::string& /*recordId*/,
                               const std::string& /*mediaId*/) {}

    virtual void onCreateUserRecord(unsigned callId,
                                    int result,
                                    const RecordInfo& info) = 0;
    virtual void onStopRecord(unsigned callId,
                              int result,
                              const std::string& recordId) = 0;
    virtual void onRecordInfo(unsigned callId,
                              int result,
                              const RecordInfo& info) = 0;
    virtual void onRecordInfos(unsigned callId,
                               int result,
                               unsigned total,
                               unsigned begindex,
                               const std::vector<RecordInfo>& infos) = 0;
    virtual void onDeleteRecord(unsigned callId,
                                int result,
                                const std::string& recordId) = 0;
    virtual ~IListener() {}
  };

  INYXRecord() {}

  // Not implemented: they return 1004.
  virtual int getWorkingRooms(unsigned& callId,
                              unsigned begindex,
                              unsigned ncount) = 0;
  virtual int getPublishedVideos(unsigned& callId,
                                 const std::string& roomId) = 0;

  // Always 0. A null listener drops the callbacks not yet delivered.
  virtual int setListener(IListener* listener) = 0;

  // Not implemented: they return 1004.
  virtual int createRecord(unsigned& callId, const RecordInfo& info) = 0;
  virtual int selectMedia4Record(unsigned& callId,
                                 const std::string& recordId,
                                 const std::string& audioId,
                                 const std::string& videoId) = 0;

  // 0 when the request went out, else an error code (1008 bad argument,
  // 1015 engine not signed in). The file type follows the codec the user
  // publishes the recorded stream with (H.264: mp4, else webm); the
  // record's own fileType is not used. createUserRecord, findRecordInfos
  // and deleteRecord write a new call id into a |callId| of 0.
  virtual int createUserRecord(unsigned& callId, const RecordInfo& arecord) = 0;
  virtual int stopRecord(unsigned& callId, const std::string& recordId) = 0;
  virtual int getRecordInfo(unsigned& callId, const std::string& recordId) = 0;
  virtual int findRecordInfos(unsigned& callId,
                              unsigned begindex,
                              unsigned ncount,
                              const std::string& filter) = 0;
  virtual int deleteRecord(unsigned& callId, const std::string& recordId) = 0;

  // The process-wide service, created on first use; null (and nothing
  // created) while |engine| is null or not working.
  static INYXRecord* getRecord(INYXEngine* engine);
  // Deletes the process-wide object, cancelling what it has pending; does
  // nothing while there is none.
  static void release();

 protected:
  virtual ~INYXRecord() {}

 private:
  INYXRecord(const INYXRecord&) = delete;
  INYXRecord& operator=(const INYXRecord&) = delete;
};

}  // namespace nyx
}  // namespace vexo

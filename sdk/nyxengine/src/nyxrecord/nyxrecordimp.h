#pragma once

// The record service over the platform's REST service.

#include <string>

#include "nyx/nyx_record.h"
#include "src/nyxlive/restservice.h"

namespace rtcimp {

class NYXRecordImp : public vexo::nyx::INYXRecord, public RestService {
 public:
  NYXRecordImp();
  ~NYXRecordImp() override;

  int initRecord(vexo::nyx::INYXEngine* engine);

  int getWorkingRooms(unsigned& callId,
                      unsigned begindex,
                      unsigned ncount) override;
  int getPublishedVideos(unsigned& callId, const std::string& roomId) override;
  int setListener(IListener* listener) override;
  int createRecord(unsigned& callId, const vexo::nyx::RecordInfo& info) override;
  int selectMedia4Record(unsigned& callId,
                         const std::string& recordId,
                         const std::string& audioId,
                         const std::string& videoId) override;
  int createUserRecord(unsigned& callId,
                       const vexo::nyx::RecordInfo& arecord) override;
  int stopRecord(unsigned& callId, const std::string& recordId) override;
  int getRecordInfo(unsigned& callId, const std::string& recordId) override;
  int findRecordInfos(unsigned& callId,
                      unsigned begindex,
                      unsigned ncount,
                      const std::string& filter) override;
  int deleteRecord(unsigned& callId, const std::string& recordId) override;

  // The file type of a recording of |codec| (a VideoCodec): mp4 for H.264,
  // webm for the others.
  static uint32_t fileTypeOf(int codec);

 private:
  enum IdReply { kStop, kInfo, kDelete };
  // The codec |userId| publishes the stream of |videoType| with in
  // |roomId|, else the engine's; 1008 without the room or its video.
  int codecOf(const vexo::nyx::RecordInfo& record, int* codec);
  int idRequest(const char* function,
                const char* base,
                unsigned& callId,
                bool drawId,
                const std::string& recordId,
                IdReply kind);
  void onCreateUserRecord_Response(rtcbase::RtHttpRequest* request,
                                   const vexo::nyx::RecordInfo& submitted);
  void onIdReply(rtcbase::RtHttpRequest* request,
                 IdReply kind,
                 const std::string& requestedId);
  void onRecordInfos_Response(rtcbase::RtHttpRequest* request);
  // Under the module lock: false when the reply is dropped.
  bool take(rtcbase::RtHttpRequest* request,
            unsigned* callId,
            int* result,
            Json::Value* data);

  IListener* m_listener = nullptr;  // m_lock
};

}  // namespace rtcimp

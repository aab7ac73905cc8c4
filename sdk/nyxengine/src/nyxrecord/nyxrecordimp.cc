#include "src/nyxrecord/nyxrecordimp.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <json/json.h>

#include "nyx/nyx_engine.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_video.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/stringhelpers.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxcommon/nyxtostring.h"
#include "src/nyxlive/restreply.h"
#include "src/room/roommanager.h"

namespace vexo {
namespace nyx {

namespace {

std::atomic<rtcimp::NYXRecordImp*> g_record{nullptr};

}  // namespace

INYXRecord* INYXRecord::getRecord(INYXEngine* engine) {
  if (!engine || !engine->isWorking()) {
    RTLOG_F(LS_ERROR) << "INYXEngine not working.";
    return nullptr;
  }
  if (rtcimp::NYXRecordImp* record = g_record.load())
    return record;
  rtcimp::NYXRecordImp* record = new rtcimp::NYXRecordImp();
  if (const int ret = record->initRecord(engine))
    RTLOG_F(LS_ERROR)
        << "It's a invalid INYXRecord object. initRecord failed. ret=" << ret;
  g_record.store(record);
  return record;
}

void INYXRecord::release() {
  delete g_record.exchange(nullptr);
}

}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

using vexo::nyx::RecordInfo;

namespace {

std::string LogForm(const RecordInfo& r) {
  return "Record: [" + r.id + ", " + r.name + ", " +
         toString(static_cast<vexo::nyx::RecordStatus>(r.status)) + ", " +
         toString(r.audioType) + ", " + toString(r.videoType) + ", " +
         toString(static_cast<vexo::nyx::RecordFileType>(r.fileType)) + ", " +
         r.createTime + ", from: " + r.roomId + ", " + r.userId + "]";
}

}  // namespace

#define NYX_RECORD_CHECK(function, check)                                \
  do {                                                                   \
    if (const int rv = (check)) {                                        \
      RTLOG_F(LS_ERROR) << function << " Failed: " << "(RT_FAILED(rv))"; \
      return rv;                                                         \
    }                                                                    \
  } while (0)

NYXRecordImp::NYXRecordImp() {}

NYXRecordImp::~NYXRecordImp() {
  shutdownService();
}

int NYXRecordImp::initRecord(vexo::nyx::INYXEngine* engine) {
  return initService(engine);
}

uint32_t NYXRecordImp::fileTypeOf(int codec) {
  return codec == vexo::nyx::codec_h264 ? vexo::nyx::rft_mp4
                                     : vexo::nyx::rft_webm;
}

int NYXRecordImp::getWorkingRooms(unsigned& callId,
                                  unsigned begindex,
                                  unsigned ncount) {
  RTLOG_F(LS_INFO) << "callId=" << callId << ",begindex = " << begindex
                   << ",ncount = " << ncount;
  return 1004;
}

int NYXRecordImp::getPublishedVideos(unsigned& callId,
                                     const std::string& roomId) {
  RTLOG_F(LS_INFO) << "callId=" << callId << ",roomId=" << roomId;
  return 1004;
}

int NYXRecordImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(moduleLock());
  RTLOG_F(LS_INFO) << "record m_listener=" << m_listener << ",listener="
                   << listener;
  m_listener = listener;
  bindForListener(listener != nullptr);
  return 0;
}

int NYXRecordImp::createRecord(unsigned& callId, const RecordInfo& info) {
  RTLOG_F(LS_INFO) << "callId=" << callId << " " << LogForm(info);
  return 1004;
}

int NYXRecordImp::selectMedia4Record(unsigned& callId,
                                     const std::string& recordId,
                                     const std::string&,
                                     const std::string&) {
  RTLOG_F(LS_INFO) << "callId=" << callId << ",recordId=" << recordId;
  return 1004;
}

int NYXRecordImp::codecOf(const RecordInfo& record, int* codec) {
  // A room the application has not obtained is made for the look-up and
  // dropped again after it. The room is found by its trimmed id, as obtain
  // finds it: an id with blanks is still the application's room.
  std::string roomId = record.roomId;
  rtcbase::TrimString(roomId);
  const bool known =
      RoomManager::Instance()->findRoom(roomId, std::string()) != nullptr;
  vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(roomId);
  if (!room) {
    RTLOG_F(LS_ERROR) << " Failed: " << "!room";
    return 1008;
  }
  int result = 0;
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(room);
  if (!video) {
    RTLOG_F(LS_ERROR) << " Failed: " << "!video";
    result = 1008;
  } else {
    const int stream = record.videoType >= 1 ? record.videoType - 1 : 0;
    int32_t option = vexo::nyx::codec_h264;
    if (engine()->getOption(vexo::nyx::eo_video_codec, &option) == 0)
      *codec = option;
    std::vector<vexo::nyx::Camera> cameras;
    video->getPublishedCameras(cameras);
    for (const vexo::nyx::Camera& camera : cameras) {
      if (video->getOwnerId(camera.id) == record.userId) {
        *codec = camera.publishOptions.getStreamCodec(
            static_cast<vexo::nyx::StreamType>(stream));
        break;
      }
    }
  }
  if (!known)
    room->release();
  return result;
}

int NYXRecordImp::createUserRecord(unsigned& callId, const RecordInfo& arecord) {
  NYX_REST_ON_WORK(createUserRecord(callId, arecord));
  static const char kFunction[] = "rtcimp::NYXRecordImp::createUserRecord";
  RTLOG_F(LS_INFO) << "callId=" << callId;
  NYX_RECORD_CHECK(kFunction, InputStringArgValid(arecord.userId));
  NYX_RECORD_CHECK(kFunction, InputStringArgValid(arecord.roomId));
  if (arecord.videoType == vexo::nyx::rv_none &&
      arecord.audioType == vexo::nyx::ra_none) {
    RTLOG_F(LS_ERROR) << kFunction << " Failed: "
                      << "arecord.videoType == RecordVideoType::rv_none && "
                         "arecord.audioType == RecordAudioType::ra_none";
    return 1008;
  }
  if (const int notReady = checkReady(kFunction))
    return notReady;
  std::string path;
  if (const int tooLong = buildPath("/nyx/api/record/createUserRecord",
                                    {{"accessToken", getToken()}}, &path))
    return tooLong;
  RecordInfo record = arecord;
  int codec = vexo::nyx::codec_h264;
  if (const int noRoom = codecOf(record, &codec))
    return noRoom;
  record.fileType = fileTypeOf(codec);
  if (callId == 0)
    callId = nextCallId();
  RTLOG_F(LS_INFO) << "callId=" << callId << " " << LogForm(record);
  Json::Value body(Json::objectValue);
  body["roomId"] = record.roomId;
  body["userId"] = record.userId;
  body["name"] = record.name;
  body["tag"] = record.tags;
  body["fileType"] = static_cast<Json::UInt>(record.fileType);
  body["audioType"] = static_cast<Json::UInt>(record.audioType);
  body["videoType"] = static_cast<Json::UInt>(record.videoType);
  return startRequest(path, callId, "application/json", body.toStyledString(),
                      nullptr,
                      [this, submitted = arecord](rtcbase::RtHttpRequest* r) {
                        onCreateUserRecord_Response(r, submitted);
                      });
}

int NYXRecordImp::idRequest(const char* function,
                            const char* base,
                            unsigned& callId,
                            bool drawId,
                            const std::string& recordId,
                            IdReply kind) {
  RTLOG_F(LS_INFO) << function << " callId=" << callId
                   << ",recordId=" << recordId;
  NYX_RECORD_CHECK(function, InputStringArgValid(recordId));
  if (const int notReady = checkReady(function))
    return notReady;
  std::string path;
  if (const int tooLong = buildPath(
          base, {{"accessToken", getToken()}, {"id", recordId}}, &path))
    return tooLong;
  if (drawId && callId == 0)
    callId = nextCallId();
  return startRequest(path, callId, std::string(), std::string(), nullptr,
                      [this, kind, recordId](rtcbase::RtHttpRequest* r) {
                        onIdReply(r, kind, recordId);
                      });
}

int NYXRecordImp::stopRecord(unsigned& callId, const std::string& recordId) {
  NYX_REST_ON_WORK(stopRecord(callId, recordId));
  return idRequest("rtcimp::NYXRecordImp::stopRecord", "/nyx/api/record/stop",
                   callId, false, recordId, kStop);
}

int NYXRecordImp::getRecordInfo(unsigned& callId, const std::string& recordId) {
  NYX_REST_ON_WORK(getRecordInfo(callId, recordId));
  return idRequest("rtcimp::NYXRecordImp::getRecordInfo",
                   "/nyx/api/record/getRecord", callId, false, recordId, kInfo);
}

int NYXRecordImp::deleteRecord(unsigned& callId, const std::string& recordId) {
  NYX_REST_ON_WORK(deleteRecord(callId, recordId));
  return idRequest("rtcimp::NYXRecordImp::deleteRecord",
                   "/nyx/api/record/delete", callId, true, recordId, kDelete);
}

int NYXRecordImp::findRecordInfos(unsigned& callId,
                                  unsigned begindex,
                                  unsigned ncount,
                                  const std::string& filter) {
  NYX_REST_ON_WORK(findRecordInfos(callId, begindex, ncount, filter));
  static const char kFunction[] = "rtcimp::NYXRecordImp::findRecordInfos";
  RTLOG_F(LS_INFO) << "callId=" << callId << ",begindex=" << begindex
                   << ",ncount=" << ncount << ",filter=" << filter;
  if (ncount == 0) {
    RTLOG_F(LS_ERROR) << kFunction << " Failed: " << "ncount <= 0";
    return 1008;
  }
  if (const int notReady = checkReady(kFunction))
    return notReady;
  std::string path;
  if (const int tooLong = buildPath(
          "/nyx/api/record/findRecords",
          {{"accessToken", getToken()},
           {"begin", std::to_string(static_cast<int>(begindex))},
           {"count", std::to_string(static_cast<int>(ncount))},
           {"filter", filter}},
          &path))
    return tooLong;
  if (callId == 0)
    callId = nextCallId();
  return startRequest(path, callId, std::string(), std::string(), nullptr,
                      [this](rtcbase::RtHttpRequest* r) {
                        onRecordInfos_Response(r);
                      });
}

bool NYXRecordImp::take(rtcbase::RtHttpRequest* request,
                        unsigned* callId,
                        int* result,
                        Json::Value* data) {
  if (!isWorking()) {
    RTLOG_F(LS_WARNING) << "!isAuthing()";
    removeRequest(request);
    return false;
  }
  *callId = static_cast<unsigned>(request->callID());
  *result = takeReply(request, data);
  removeRequest(request);
  return true;
}

void NYXRecordImp::onCreateUserRecord_Response(rtcbase::RtHttpRequest* request,
                                               const RecordInfo& submitted) {
  std::lock_guard<std::recursive_mutex> lock(moduleLock());
  unsigned callId = 0;
  int result = 0;
  Json::Value data;
  if (!take(request, &callId, &result, &data))
    return;
  RecordInfo record;
  if (result == 0 && !readRecordInfo(data, &record))
    result = 1014;
  // Without an id from the service the caller hears of what it asked for.
  if (result != 0 || record.id.empty())
    record = submitted;
  RTLOG_F(LS_INFO) << "listener=" << m_listener << ",id=" << record.id;
  if (IListener* listener = m_listener)
    post([listener, callId, result, record] {
      listener->onCreateUserRecord(callId, result, record);
    });
}

void NYXRecordImp::onIdReply(rtcbase::RtHttpRequest* request,
                             IdReply kind,
                             const std::string& requestedId) {
  std::lock_guard<std::recursive_mutex> lock(moduleLock());
  unsigned callId = 0;
  int result = 0;
  Json::Value data;
  if (!take(request, &callId, &result, &data))
    return;
  IListener* listener = m_listener;
  if (kind == kInfo) {
    RecordInfo record;
    if (result == 0 && !readRecordInfo(data, &record))
      result = 1014;
    if (result != 0) {
      record = RecordInfo();
      readRecordInfo(Json::Value(), &record);
    }
    if (record.id.empty())
      record.id = requestedId;
    RTLOG_F(LS_INFO) << "listener=" << listener << ",id=" << record.id;
    if (listener)
      post([listener, callId, result, record] {
        listener->onRecordInfo(callId, result, record);
      });
    return;
  }
  std::string id = requestedId;
  if (result == 0) {
    id.clear();
    if (!readReplyId(data, &id)) {
      result = 1014;
      id = requestedId;
    }
  }
  RTLOG_F(LS_INFO) << "listener=" << listener << ",id=" << id;
  if (!listener)
    return;
  if (kind == kStop)
    post([listener, callId, result, id] {
      listener->onStopRecord(callId, result, id);
    });
  else
    post([listener, callId, result, id] {
      listener->onDeleteRecord(callId, result, id);
    });
}

void NYXRecordImp::onRecordInfos_Response(rtcbase::RtHttpRequest* request) {
  std::lock_guard<std::recursive_mutex> lock(moduleLock());
  unsigned callId = 0;
  int result = 0;
  Json::Value data;
  if (!take(request, &callId, &result, &data))
    return;
  unsigned total = 0, begin = 0;
  std::vector<RecordInfo> infos;
  if (result == 0 && !readRecordInfos(data, &total, &begin, &infos))
    result = 1014;
  if (result != 0) {
    total = begin = 0;
    infos.clear();
  }
  RTLOG_F(LS_INFO) << "listener=" << m_listener << ",items=" << infos.size();
  if (IListener* listener = m_listener)
    post([listener, callId, result, total, begin, infos] {
      listener->onRecordInfos(callId, result, total, begin, infos);
    });
}

}  // namespace rtcimp

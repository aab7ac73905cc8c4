#pragma once

// The live service of the server: live streams of rooms, created, stopped,
// described, listed and deleted through the platform's REST service. Every
// request returns at once; its outcome comes later through the listener, on
// the SDK main thread. The engine releases it when it is released itself.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class INYXEngine;

// Which audio a live stream or a recording carries.
enum RecordAudioType : uint32_t {
  ra_none = 0,
  ra_user_single = 1,  // the user's own audio
  ra_user_all = 2,     // the audio of all users
};

// Which video stream a live stream or a recording carries.
enum RecordVideoType : uint32_t {
  rv_none = 0,
  rv_main = 1,  // the main stream of the user's camera
  rv_ass1 = 2,  // assist stream 1
  rv_ass2 = 3,  // assist stream 2
};

// A live stream of the live service; the JSON members have the same names
// ("tags" goes out as "tag" when a live is created).
struct LiveInfo {
  String id;
  String name;
  String description;
  String tags;
  String userId;
  // The creator's user id; the REST service neither reads nor writes it.
  String creatorId;
  RecordAudioType audioType = ra_user_single;
  RecordVideoType videoType = rv_main;
  String createTime;
  uint32 duration = 0;
  String reserved;  // not used by any operation
  String roomId;
  uint32 status = ls_created;  // a LiveStatus
  String publishurl;
  String rtmpurl;
  String hlsurl;
  // The application's data; the REST service neither reads nor writes it.
  String appData;
};

class NYXENGINE_API INYXLive {
 public:
  // Called on the SDK main thread. |callId| is the id the request went out
  // with; |result| is 0, the service's own code, or 1014 when the request
  // failed, timed out or its answer was not JSON (the values are then
  // empty).
  class IListener {
   public:
    // Not called: the operations behind them are not implemented.
    virtual void onWorkingRooms(unsigned /*callId*/,
                                int /*result*/,
                                const std::vector<RoomId>& /*rooms*/) {}
    virtual void onPublishedVideos(unsigned /*callId*/,
                                   int /*result*/,
                                   const std::string& /*roomId*/,
                                   const std::vector<std::string>& /*ids*/) {}
    virtual void onCreateLive(unsigned /*callId*/,
                              int /*result*/,
                              const LiveInfo& /*info*/) {}
    virtual void onSelectMedia(unsigned /*callId*/,
                               int /*result*/,
                               const std::string& /*liveId*/) {}

    virtual void onCreateUserLive(unsigned callId,
                                  int result,
                                  const LiveInfo& info) = 0;
    virtual void onStopLive(unsigned callId,
                            int result,
                            const std::string& liveId) = 0;
    virtual void onLiveInfo(unsigned callId,
                            int result,
                            const LiveInfo& info) = 0;
    virtual void onLiveInfos(unsigned callId,
                             int result,
                             unsigned total,
                             unsigned begindex,
                             const std::vector<LiveInfo>& infos) = 0;
    virtual void onDeleteLive(unsigned callId,
                              int result,
                              const std::string& liveId) = 0;
    virtual ~IListener() {}
  };

  INYXLive() {}

  // Not implemented: they return 1004.
  virtual int getWorkingRooms(unsigned& callId,
                              unsigned begindex,
                              unsigned ncount) = 0;
  virtual int getPublishedVideos(unsigned& callId,
                                 const std::string& roomId) = 0;

  // Always 0. A null listener drops the callbacks not yet delivered.
  virtual int setListener(IListener* listener) = 0;

  // Not implemented: they return 1004.
  virtual int createLive(unsigned& callId, const LiveInfo& info) = 0;
  virtual int selectMedia4Live(unsigned& callId,
                               const std::string& liveId,
                               const std::string& audioId,
                               const std::string& videoId) = 0;

  // 0 when the request went out, else an error code (1008 bad argument,
  // 1015 engine not signed in to the REST service). createUserLive,
  // findLiveInfos and deleteLive write a new call id into a |callId| of 0;
  // stopLive and getLiveInfo send |callId| as it is.
  virtual int createUserLive(unsigned& callId, const LiveInfo& info) = 0;
  virtual int stopLive(unsigned& callId, const std::string& liveId) = 0;
  virtual int getLiveInfo(unsigned& callId, const std::string& liveId) = 0;
  virtual int findLiveInfos(unsigned& callId,
                            unsigned begindex,
                            unsigned ncount,
                            const std::string& filter) = 0;
  virtual int deleteLive(unsigned& callId, const std::string& liveId) = 0;

  // The process-wide service, created on first use; null (and nothing
  // created) while |engine| is null or not working.
  static INYXLive* getLive(INYXEngine* engine);
  // Deletes the process-wide object, cancelling what it has pending; does
  // nothing while there is none.
  static void release();

 protected:
  virtual ~INYXLive() {}

 private:
  INYXLive(const INYXLive&) = delete;
  INYXLive& operator=(const INYXLive&) = delete;
};

}  // namespace nyx
}  // namespace vexo

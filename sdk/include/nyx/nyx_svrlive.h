#pragma once

// Live streams that the room's server makes of the room: create one, give
// it one video and an audio or a mixed picture of several videos, pause
// and resume it, ask for it and delete it. Every operation is one request
// to the room's server and returns at once; the answer comes later through
// the listener, on the thread that initialised the engine. Only the live id
// in a callback ties it to its call.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_live.h"
#include "nyx/nyx_stream_exporter.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IRoom;

class NYXENGINE_API IMSvrLive {
 public:
  class IListener {
   public:
    // |info| is the record given to createLive, with the addresses the
    // server gave it; a default record when the server named a live this
    // room's module did not ask for.
    virtual void onCreateLive(int result, const LiveInfo& info) = 0;
    virtual void onSelectMedia(int result, const std::string& liveId) = 0;
    virtual void onMixMedia(int result, const std::string& liveId) = 0;
    virtual void onPauseResumeLive(int result, const std::string& liveId) = 0;
    // The server's record of the live asked for; a default record and a
    // non-zero result when the server does not list it.
    virtual void onLiveInfo(int result, const LiveInfo& info) = 0;
    virtual void onDeleteLive(int result, const std::string& liveId) = 0;

   protected:
    virtual ~IListener() {}
  };

  // A mixed picture: its size, bit rate and frame rate, and the videos in
  // it. Placements whose rectangles are all 0 leave the layout to the
  // server.
  struct MixVideos : IMStreamExporter::ViewInfo {
    std::vector<IMStreamExporter::VideoInfo> videos;
  };

  IMSvrLive() {}
  IMSvrLive(const IMSvrLive&) = default;
  IMSvrLive& operator=(const IMSvrLive&) = default;

  // The room's module, made on first use; null for a null room.
  static IMSvrLive* getSvrLive(IRoom* room);

  // Null drops the answers still to come; always 0. It also starts the
  // numbering of the requests anew.
  virtual int setListener(IListener* listener) = 0;
  // Fills an empty id (a new GUID), room id (this room) and creator id
  // (the own user) of |info| before it goes out. 1005 without a room, 1015
  // unless joined, else the send's result.
  virtual int createLive(LiveInfo& info) = 0;
  // The live carries the video |videoId| and the audio of |audioUserId|.
  // 1008 for an empty live or video id.
  virtual int selectMedia4Live(const std::string& liveId,
                               const std::string& videoId,
                               const std::string& audioUserId) = 0;
  virtual int mixMedia4Live(const std::string& liveId,
                            const MixVideos& mix,
                            const std::string& audioUserId) = 0;
  // true resumes, false pauses.
  virtual int pauseResumeLive(const std::string& liveId, bool isResume) = 0;
  virtual int getLiveInfo(const std::string& liveId) = 0;
  virtual int deleteLive(const std::string& liveId) = 0;

 protected:
  // The room owns its module.
  virtual ~IMSvrLive() {}
};

// "mix:[W x H F fps  B bps videos:N]" and "vid: (x y w h z-Z) r-S a-R " for
// each video.
NYXENGINE_API String toString(const IMSvrLive::MixVideos& mix);

}  // namespace nyx
}  // namespace vexo

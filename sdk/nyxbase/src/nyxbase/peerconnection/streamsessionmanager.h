#pragma once

// The one way a room obtains its stream sessions: the media-server session
// and the peer-to-peer session, each made the first time it is asked for,
// and which of the two is the room's current one. The manager does no
// media work, has no lock and starts no thread; the room calls it on the
// SDK worker thread.

#include <stdint.h>

#include "nyx/nyx_room.h"
#include "nyx_export.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {

class NYXBASE_API StreamSessionManager : public rtcbase::RefCountInterface {
 public:
  enum StreamSesssionType : int32_t {
    SST_NONE = 0,
    SST_MCU = 1,
    SST_P2P = 2,
  };

  // A new manager of |room| (not owned), of type SST_MCU, with no session.
  static rtcbase::scoped_refptr<StreamSessionManager> Create(
      vexo::nyx::IRoom* room);

  ~StreamSessionManager() override {}

  // Stores |type| unchecked; 0.
  virtual int SetCurrentStreamSesssionType(StreamSesssionType type) = 0;
  virtual StreamSesssionType GetCurrentStreamSesssionType() = 0;
  virtual rtcbase::scoped_refptr<StreamSession> GetCurrentStreamSession() = 0;
  // The session of |type|, made on the first request; null (and an error
  // line) for a type other than SST_MCU and SST_P2P.
  virtual rtcbase::scoped_refptr<StreamSession> GetStreamSession(
      StreamSesssionType type) = 0;
  // Nothing; -1.
  virtual int Switch2StreamSession(StreamSesssionType type) = 0;
};

}  // namespace rtcimp

// Operations of the session not built yet, in the least form that links.
// Each group moves to its own file when it is built.

#include "src/nyxbase/peerconnection/streamsessionbase.h"

namespace rtcimp {

// The concrete sessions.
rtcbase::scoped_refptr<StreamSession> StreamSession::CreateP2P(
    vexo::nyx::IRoom*) {
  return nullptr;
}

}  // namespace rtcimp

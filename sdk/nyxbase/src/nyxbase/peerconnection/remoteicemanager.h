#pragma once

// Remote ICE candidates signalled by the room, handed on once they are
// ready to be applied. A media server may name itself by host name: such a
// candidate is held until the name is resolved, rewritten to carry the
// resolved address (keeping its own port) and then reported. The manager
// serves one remote host; it resolves that host again on changeNetwork.
// Operations may be called from any thread, but those that start lookups
// (setRemoteHost, setRemoteICECandidate) need a thread with a message
// queue, on which the lookups then report.

#include <stdint.h>

#include <string>

#include "nyx_export.h"

namespace rtcbase {
class RtThread;
}  // namespace rtcbase

namespace rtcimp {

class NYXBASE_API RemoteICEManager {
 public:
  // Told each candidate that is ready: the candidate attribute text (as
  // sent, or with the resolved address) and its media section. Called on
  // the callback thread, or on the reporting thread when none is set.
  class Listener {
   public:
    virtual void onRemoteICEReady(const std::string& mid,
                                  int32_t mlineIndex,
                                  const std::string& candidate) = 0;

   protected:
    virtual ~Listener() {}
  };

  // A new manager: no listener, no callback thread, callbacks disabled.
  // The caller owns it.
  static RemoteICEManager* create();

  RemoteICEManager();
  RemoteICEManager(const RemoteICEManager&);
  RemoteICEManager& operator=(const RemoteICEManager&);
  virtual ~RemoteICEManager();

  virtual void setListener(Listener* listener) = 0;
  // 0 when the lookup of |host| started or runs already; 1008 for an empty
  // host, a host other than the one served, and a numeric host (which is
  // still served from then on).
  virtual int setRemoteHost(const std::string& host) = 0;
  virtual bool hasHostResolver() = 0;
  // Files the candidate, reporting it when its address is usable; 0.
  virtual int setRemoteICECandidate(const std::string& mid,
                                    int32_t mlineIndex,
                                    const std::string& candidate) = 0;
  // Resolves the resolved hosts again.
  virtual void changeNetwork() = 0;
  virtual bool callbackEnable() = 0;
  // Reports every filed candidate again, in key order.
  virtual void getResolvedCandidateByListener() = 0;
  virtual void setCallbackEnable(bool enable) = 0;
  // Null: report on the thread that has the candidate.
  virtual void setCallbackThread(rtcbase::RtThread* thread) = 0;
};

}  // namespace rtcimp

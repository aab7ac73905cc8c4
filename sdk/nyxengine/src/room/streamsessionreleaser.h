#pragma once

// Where a room lets go of its stream session and stream-session manager.
//
// The last reference to a session releases its media streams, whose
// proxies wait for the media stack's signalling thread; that thread in turn
// may wait for the SDK thread (to hand a capturer back, say). Dropped on
// the SDK thread, where the room works, the last reference would wait for
// itself. So the room hands its references to a thread of their own, which
// drops them once the work the SDK thread had queued by then has run (the
// session's closures on it must not meet its destructor).

#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/nyxbase/peerconnection/streamsessionmanager.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/rtthread.h"

namespace rtcimp {

class StreamSessionReleaser {
 public:
  // Drops |session| and |manager| (either may be null) on the releasing
  // thread, in this order, after everything handed over before and after
  // what |sdk| (may be null) had queued when the release began there.
  static void Release(rtcbase::RtThread* sdk,
                      rtcbase::scoped_refptr<StreamSession> session,
                      rtcbase::scoped_refptr<StreamSessionManager> manager);
  // Returns once everything handed over before this call is dropped. Never
  // call it on the SDK thread: the drop may wait for that thread.
  static void Flush();

  // For tests: how long a release waits for the SDK thread's queued work
  // (10000 ms unless set), and how many of its waits' marks are still
  // alive (queued on a thread, or being run).
  static void SetQueuedWorkBoundForTesting(int ms);
  static int LiveMarksForTesting();
};

}  // namespace rtcimp

#pragma once

// A peer-connection factory whose media calls build real in-process
// streams (and, when given, sources and tracks) and count the calls; the
// device and sound calls answer "no". For tests of the stream-control
// classes that need no engines.
//
//   rtc::scoped_refptr<FakeMediaFactory> factory(
//       new rtc::RefCountedObject<FakeMediaFactory>());
//   ... StreamManager over factory.get() ...
//   EXPECT_EQ(1, factory->streams_created);

#include <string>

#include "src/nyxbase/peerconnection/testing/null_peerconnection_factory.h"
#include "talk/app/webrtc/mediastream.h"
#include "webrtc/base/refcount.h"

namespace rtcimp {
namespace testing {

class FakeMediaFactory : public NullPeerConnectionFactory {
 public:
  int streams_created = 0;

  rtc::scoped_refptr<webrtc::MediaStreamInterface> CreateLocalMediaStream(
      const std::string& label) override {
    ++streams_created;
    return webrtc::MediaStream::Create(label);
  }
};

}  // namespace testing
}  // namespace rtcimp

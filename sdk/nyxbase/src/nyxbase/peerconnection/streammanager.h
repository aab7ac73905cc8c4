#pragma once

// The media streams of one stream session by label: the local stream of a
// publication is created here and looked up again when it is withdrawn.
// No lock: the owner calls it from one thread at a time.

#include <stdint.h>

#include <map>
#include <string>

#include "nyx_export.h"
#include "src/nyxbase/rtrefcount.h"

namespace webrtc {
class MediaStreamInterface;
class PeerConnectionFactoryInterface;
}  // namespace webrtc

namespace rtcimp {

class NYXBASE_API StreamManager : public rtcbase::RefCountInterface {
 public:
  // Over the process-wide peer-connection factory.
  static rtcbase::scoped_refptr<StreamManager> Create();

  // The stream stored under |label|, else a new local stream of that label
  // stored under it; null without a factory.
  webrtc::MediaStreamInterface* CreateStream(const std::string& label);
  webrtc::MediaStreamInterface* GetStream(const std::string& label);
  void DeleteStream(const std::string& label);
  // Stores |stream| unless the label is taken: an existing entry is kept.
  void AddRemoteStream(const std::string& label,
                       webrtc::MediaStreamInterface* stream);

  // The same, under the decimal text of |label|.
  webrtc::MediaStreamInterface* CreateStream(uint32_t label);
  webrtc::MediaStreamInterface* GetStream(uint32_t label);
  void DeleteStream(uint32_t label);
  void AddRemoteStream(uint32_t label, webrtc::MediaStreamInterface* stream);

 protected:
  // |factory| is not counted; it outlives the manager.
  explicit StreamManager(webrtc::PeerConnectionFactoryInterface* factory);
  ~StreamManager() override;

 private:
  webrtc::PeerConnectionFactoryInterface* factory_;
  // Each entry holds one reference of its stream.
  std::map<std::string, webrtc::MediaStreamInterface*> streams_;
};

}  // namespace rtcimp

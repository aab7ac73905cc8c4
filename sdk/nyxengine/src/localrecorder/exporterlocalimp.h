#pragma once

// The local exporter: the exporters that record on this machine. For each
// medium some local item records (a participant's audio, a video device,
// everybody's audio) it holds one recorder of the room's stream session
// whose sink is the exporter itself, and passes each frame to the items
// subscribed to that medium. Items recording the same medium share the
// session recorder; it stops when the last of them leaves.
//
// Locks, in this order: an item's lock, the exporter's lock (the registries),
// an entry's lock (its subscribers and the fan-outs under way). No lock of
// ours is held while a subscriber is called: a subscriber may subscribe and
// unsubscribe from inside its call, or wait for a thread that does. An
// unsubscribe still waits for a call of that subscriber under way on
// another thread, so that no frame reaches it once the unsubscribe has
// returned. Entries are shared, so a fan-out that found one keeps it valid
// while the registry changes.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_local_record.h"
#include "nyx/nyx_stream_exporter.h"
#include "src/localrecorder/exporterbaseimp.h"

namespace vexo {
namespace nyx {
class IMScreen;
class IMVideo;
}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

class RecorderSinkBridge;

class Exporter4Local : public ExporterBase,
                       public vexo::nyx::IMLocalRecord::StreamOut {
 public:
  typedef vexo::nyx::IMStreamExporter::StreamOut ItemSink;

  explicit Exporter4Local(ExporterOwner* owner);
  // Stops the items still registered, and with them their recorders.
  ~Exporter4Local() override;

  int findItem(const std::string& eId) override;
  int deleteItem(const std::string& eId) override;

  // Subscribes |sink| to the medium |rId|, creating its session recorder
  // for the first subscriber.
  int local_createRecorder(ItemSink* sink, const std::string& rId, bool audio);
  // Unsubscribes; the last subscriber stops the session recorder. 1011 for
  // a medium nobody records.
  int local_stopRecorder(ItemSink* sink, const std::string& rId);

  // The codec of the camera's main stream; H.264 when unknown.
  vexo::nyx::VideoCodec getCameraCodec(const std::string& deviceId);
  bool isPublishedScreen(const std::string& deviceId);

  // The session recorders' sink (media threads).
  void onVideoData(const std::string& recorderId,
                   int64_t timestamp,
                   int width,
                   int height,
                   bool keyFrame,
                   const uint8_t* data,
                   int length) override;
  void onAudioData(const std::string& recorderId,
                   int64_t timestamp,
                   int sampleRate,
                   int channels,
                   const uint8_t* data,
                   int length) override;

  // The media recorded now, in creation order, with their subscriber
  // counts (for logs and tests).
  std::vector<std::pair<std::string, int>> recorders();

 private:
  struct LocalRecorderEntry;

  std::shared_ptr<LocalRecorderEntry> findEntry(const std::string& rId);
  // Hands a frame of |recorderId| to each of its subscribers by
  // call(sink, entry), outside the entry's lock.
  template <typename Call>
  void fanOut(const std::string& recorderId, Call call);
  int selectMedium(const std::string& rId,
                   bool audio,
                   LocalRecorderEntry* entry);

  const bool m_continueDecode = true;
  // The session recorders' sink, handing their frames to this exporter.
  std::unique_ptr<RecorderSinkBridge> m_sessionSink;
  std::vector<std::shared_ptr<LocalRecorderEntry>> m_recorders;
  vexo::nyx::IMVideo* m_video = nullptr;
  vexo::nyx::IMScreen* m_screen = nullptr;
};

}  // namespace rtcimp

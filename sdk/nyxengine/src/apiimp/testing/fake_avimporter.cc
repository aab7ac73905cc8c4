/*
 * Keeps a registry of scripted importers by room id and supplies the IAVImporter statics that
 * reach it. obtain creates or finds the entry for an id and adds a holder, and release drops one
 * and destroys the importer with the last. The registry and the holder counts change under
 * g_mutex. Engine init and uninit only touch FakeImporter's statics, which a test scripts and
 * reads, while the input methods turn their arguments into a line of text in lastInput.
 */
#include "src/apiimp/testing/fake_avimporter.h"

#include <map>
#include <mutex>
#include <sstream>

#include "src/apiimp/testing/fake_room.h"

namespace rtcimp {
namespace testing {

namespace {

// The map is allocated once and never freed, so it outlives every static destructor. Callers hold
// g_mutex while they use the returned reference.
std::map<std::string, FakeImporter*>& Importers() {
  static auto* importers = new std::map<std::string, FakeImporter*>;
  return *importers;
}

}  // namespace

vexo::nyx::IAVImporter::EngineListener* FakeImporter::engineListener = nullptr;
int FakeImporter::engineInits = 0;
int FakeImporter::engineUninits = 0;
int FakeImporter::initResult = 0;
bool FakeImporter::listenerAtLastRelease = false;

FakeImporter* FakeImporter::Find(const std::string& roomId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto found = Importers().find(roomId);
  // Adds no holder, so the pointer is good only while someone else still holds the importer.
  return found == Importers().end() ? nullptr : found->second;
}

void FakeImporter::ReportInitResult(int result) {
  EngineListener* l = engineListener;
  // Cleared before the call, so a second report reaches nobody, and a listener that calls
  // initEngine from onInitResult keeps its new registration.
  engineListener = nullptr;
  if (l)
    l->onInitResult(result);
}

int FakeImporter::release() {
  int left = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Count and erase share one lock, so obtain cannot pick up an importer whose count has just
    // reached 0. After two obtains of one id, the first release returns 1 and the second returns 0
    // and destroys it.
    left = --holders;
    if (left == 0)
      Importers().erase(roomId);
  }
  if (left == 0) {
    // Kept in a static because the object is gone after the next line; from there on only the
    // local count may be used.
    listenerAtLastRelease = listener != nullptr;
    delete this;
  }
  return left;
}

int FakeImporter::audio_inputPCMFrame(uint64_t timestamp,
                                      int32_t sampleRate,
                                      int32_t channels,
                                      const void*,
                                      uint32_t length) {
  // A refused frame leaves lastInput as it was, so a test can tell it from one that was taken.
  if (!audio)
    return 1008;
  std::ostringstream s;
  s << "pcm " << timestamp << " " << sampleRate << " " << channels << " "
    << length;
  lastInput = s.str();
  return result;
}

int FakeImporter::audio_inputAACFrame(uint64_t timestamp,
                                      int32_t sampleRate,
                                      int32_t channels,
                                      const void*,
                                      uint32_t length,
                                      int32_t samples) {
  if (!audio)
    return 1008;
  std::ostringstream s;
  s << "aac " << timestamp << " " << sampleRate << " " << channels << " "
    << length << " " << samples;
  lastInput = s.str();
  return result;
}

int FakeImporter::video_inputRAWFrame(uint64_t timestamp,
                                      vexo::nyx::FourCC fourCC,
                                      int32_t width,
                                      int32_t height,
                                      const uint8_t*,
                                      int32_t length,
                                      int32_t rotation,
                                      bool keepFrame) {
  if (!video)
    return 1008;
  // The fourCC is written as a number and keepFrame as 1 or 0, so a 640x480 frame of 100 bytes,
  // unrotated and kept, ends in "640x480 100 0 1".
  std::ostringstream s;
  s << "raw " << timestamp << " " << static_cast<uint32_t>(fourCC) << " "
    << width << "x" << height << " " << length << " " << rotation << " "
    << keepFrame;
  lastInput = s.str();
  return result;
}

int FakeImporter::video_input264Frame(uint64_t timestamp,
                                      int32_t width,
                                      int32_t height,
                                      const uint8_t*,
                                      int32_t length) {
  if (!video)
    return 1008;
  std::ostringstream s;
  s << "h264 " << timestamp << " " << width << "x" << height << " "
    << length;
  lastInput = s.str();
  return result;
}

}  // namespace testing
}  // namespace rtcimp

namespace vexo {
namespace nyx {

using rtcimp::testing::FakeImporter;

int IAVImporter::initEngine(EngineListener* listener,
                            const std::string&,
                            const std::string&,
                            const std::string&) {
  ++FakeImporter::engineInits;
  FakeImporter::engineListener = listener;
  return FakeImporter::initResult;
}

int IAVImporter::uninitEngine() {
  ++FakeImporter::engineUninits;
  FakeImporter::engineListener = nullptr;
  return 0;
}

bool IAVImporter::isEngineWorking() {
  // Compares counts, so two inits followed by one uninit still answer true.
  return FakeImporter::engineInits > FakeImporter::engineUninits;
}

IAVImporter* IAVImporter::obtain(const std::string& roomId) {
  if (roomId.empty())
    return nullptr;
  std::lock_guard<std::mutex> lock(rtcimp::testing::g_mutex);
  // A reference to the map's slot: a new id starts as null there, and assigning through the
  // reference registers the new importer without a second lookup.
  FakeImporter*& importer = rtcimp::testing::Importers()[roomId];
  if (!importer)
    importer = new FakeImporter(roomId);
  ++importer->holders;
  return importer;
}

}  // namespace nyx
}  // namespace vexo

#pragma once

// Lets a test put its own writers and transfer objects behind
// IKvfWriter::create and IKvf2Player::create, and its own clock behind the
// records' stamps. Nothing is installed unless a test installs it; the
// library then works as it always does.

#include <stdint.h>

#include <functional>
#include <string>

#include "mediacrate/kvf.h"

namespace mediacrate_testing {

class MEDIACRATE_API KvfFactory {
 public:
  virtual ~KvfFactory() = default;
  // What IKvfWriter::create and IKvf2Player::create return while the
  // factory is installed. The objects are freed by IKvfWriter::destroy and
  // IKvfTransfer::destroy (their destructors).
  virtual IKvfWriter* createWriter(const std::string& name, bool realtime) = 0;
  virtual IKvf2Player* createPlayer(const std::string& name, bool realtime) = 0;
};

// Installs |factory| (not owned; null removes it). Returns the factory that
// was installed before.
MEDIACRATE_API KvfFactory* InstallKvfFactory(KvfFactory* factory);

// Milliseconds of a monotonic clock; the writers stamp records with it
// (relative to their start). An empty function restores the steady clock.
using KvfClock = std::function<int64_t()>;
MEDIACRATE_API void InstallKvfClock(KvfClock clock);

}  // namespace mediacrate_testing

#pragma once

namespace webrtc {

class Clock;
class ProcessThread;

namespace voe {

// What a channel takes from the engine's configuration.
struct ChannelConfig {
  // Jitter buffer capacity in packets (0: the default of 50; at least 20).
  int neteq_capacity = 0;
  bool neteq_fast_accelerate = false;
  // The clock of the receive statistics, the RTP/RTCP module and the coding
  // module; null: the real-time clock.
  Clock* clock = nullptr;
  // For an engine made with this configuration: the process thread it runs
  // its periodic work on (not owned; tests step one by hand); null: a
  // thread of its own.
  ProcessThread* process_thread = nullptr;
};

}  // namespace voe
}  // namespace webrtc

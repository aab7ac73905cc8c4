#pragma once

// The engine options that the media code of nyxbase reads (audio gains and
// processing switches, H.264 limits, the capturer's second output ...), the
// folder for temporary files and the statistics-logging switch.
//
// Option values are process-wide and start with their defaults when the
// library loads. Each is an atomic word, so the media threads may read them
// while the application sets them.

#include <atomic>
#include <mutex>
#include <string>

#include "nyx/nyx_engine_option.h"
#include "nyx_export.h"

namespace rtcimp {

class NYXBASE_API RTCOption {
 public:
  // Result codes of the engine.
  static constexpr int kOk = 0;
  static constexpr int kNotImplemented = 1004;
  static constexpr int kIllegalArgument = 1008;

  static RTCOption* Instance();

  // |value| points to a float (16, 17), an int (18, 30, 33 to 35, 2001), a
  // bool (19 to 23, 29, 31, 32, 36 to 38) or a std::string (2000). 1008 for
  // a value out of range or a null pointer, 1004 for any other number.
  int setOption(vexo::nyx::EngineOption type, void* value);
  // Writes the stored value, of the same type, through |value|.
  int getOption(vexo::nyx::EngineOption type, void* value);

  // Stores the folder and creates it (with its parents) when missing.
  void setTempDir(const std::string& dir);
  const std::string& getTempDir() const;

  void setLogStats(bool on);
  bool getLogStats() const;

  // The PEM file of the operator's root certificate(s): every TLS client of
  // the library (HTTP requests, the log server, the signalling transport)
  // trusts it in addition to the system store, so the operator's servers
  // need no system-wide installation. Empty: none. Process-wide.
  void setTrustedRootCertificateFile(const std::string& path);
  std::string getTrustedRootCertificateFile() const;

  // Puts every option back to its default.
  static void ResetForTesting();

 private:
  RTCOption();

  std::mutex temp_dir_mutex_;
  std::string temp_dir_;
  std::atomic<bool> log_stats_;
};

}  // namespace rtcimp

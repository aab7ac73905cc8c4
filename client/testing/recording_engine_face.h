#pragma once

// A recording fake of the engine face: keeps every option the client sets,
// in order, with its value read in the option's form, and the log
// parameters it hands over; error texts come from a table the test fills.

#include <map>
#include <string>
#include <vector>

#include "nyx/nyx_video_options.h"
#include "shell/engine_face.h"

class RecordingEngineFace : public EngineFace {
 public:
  struct Option {
    int code = 0;
    int intValue = 0;                        // 2, 4, 6
    bool boolValue = false;                  // 5, 19, 20, 23, 29
    vexo::nyx::CameraCapability capability;  // 1
  };

  void setOption(vexo::nyx::EngineOption code, const void* value) override {
    Option o;
    o.code = code;
    switch (code) {
      case 1:
        o.capability = *static_cast<const vexo::nyx::CameraCapability*>(value);
        break;
      case 5:
      case 19:
      case 20:
      case 23:
      case 29:
        o.boolValue = *static_cast<const bool*>(value);
        break;
      default:
        o.intValue = *static_cast<const int*>(value);
        break;
    }
    options.push_back(o);
  }
  int setLogParams(const std::string& params,
                   const std::string& fileName) override {
    logParams.push_back(params);
    logFiles.push_back(fileName);
    return 0;
  }
  std::string getErrorMessage(int code) override {
    auto it = errorTexts.find(code);
    return it == errorTexts.end() ? std::string() : it->second;
  }

  // The codes set, in order.
  std::vector<int> codes() const {
    std::vector<int> out;
    for (const Option& o : options)
      out.push_back(o.code);
    return out;
  }

  std::vector<Option> options;
  std::vector<std::string> logParams;
  std::vector<std::string> logFiles;
  std::map<int, std::string> errorTexts;
};

// Installs a face for the life of a scope.
class ScopedEngineFace {
 public:
  explicit ScopedEngineFace(EngineFace* face) { setEngineFace(face); }
  ~ScopedEngineFace() { setEngineFace(nullptr); }
  ScopedEngineFace(const ScopedEngineFace&) = delete;
  ScopedEngineFace& operator=(const ScopedEngineFace&) = delete;
};

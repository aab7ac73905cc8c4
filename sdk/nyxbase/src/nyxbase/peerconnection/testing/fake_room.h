#pragma once

// A room that records every log report it is given, from any thread.
//
//   rtcimp::testing::FakeRoom room;
//   ... code under test reports to &room ...
//   EXPECT_TRUE(room.Contains("Media is allready pubed."));

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_room.h"

namespace rtcimp {
namespace testing {

class FakeRoom : public vexo::nyx::IRoom {
 public:
  struct Report {
    std::string text;
    int32_t level;
    int64_t time;
  };

  ~FakeRoom() override {}

  void createLogPduMsg(std::string text, int32_t level, int64_t time) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back(Report{std::move(text), level, time});
  }

  std::vector<Report> reports() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }

  // Whether some report's text contains |needle| (at |level| unless -1).
  bool Contains(const std::string& needle, int32_t level = -1) const {
    for (const Report& r : reports()) {
      if (r.text.find(needle) != std::string::npos &&
          (level == -1 || r.level == level))
        return true;
    }
    return false;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Report> reports_;
};

}  // namespace testing
}  // namespace rtcimp

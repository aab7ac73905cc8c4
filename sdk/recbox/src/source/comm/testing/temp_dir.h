#pragma once

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.

#include <stdlib.h>

#include <string>

namespace vexo {
namespace testing {

class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") +
                        "/recbox_test_XXXXXX";
    char* made = mkdtemp(&templ[0]);
    path_ = made ? templ : std::string();
  }
  ~TempDir() {
    if (!path_.empty()) {
      std::string command = "rm -rf '" + path_ + "'";
      if (system(command.c_str()) != 0) {
      }
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testing
}  // namespace vexo

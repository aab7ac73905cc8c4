// Where fetched files go: the setting first, then the user's cache folder.

#include "nyx_os/download_folder.h"

#include <stdlib.h>

#include <string>

#include "gtest/gtest.h"

namespace nyx_os {
namespace {

// Sets or clears an environment variable for the test's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    // An unset variable and an empty one differ, so had_ records which of the two to restore.
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    // By now the old text has been copied, because changing the variable may invalidate what
    // getenv returned.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Not copied, so the name must outlive this object; string literals do.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(DownloadFolderTest, TheSettingThenTheUsersCacheFolder) {
  // A null cache or home leaves that variable unset.
  const struct {
    const char* setting;
    const char* cache;
    const char* home;
    const char* folder;
  } cases[] = {
      {"", "/xdg/cache", "/home/u", "/xdg/cache"},
      {"", "/xdg/cache/", "/home/u", "/xdg/cache"},
      {"", nullptr, "/home/u", "/home/u/.cache"},
      {"", "", "/home/u", "/home/u/.cache"},
      {"", "relative/cache", "/home/u", "/home/u/.cache"},
      {"", nullptr, nullptr, ""},
      {"/srv/boards/", "/xdg/cache", "/home/u", "/srv/boards"},
  };
  for (const auto& c : cases) {
    // Both guards end with the pass, so each row starts from the original environment.
    ScopedEnv cache("XDG_CACHE_HOME", c.cache);
    ScopedEnv home("HOME", c.home);
    SetDownloadFolder(c.setting);
    EXPECT_EQ(c.folder, DownloadFolder())
        << "setting '" << c.setting << "', cache "
        << (c.cache ? c.cache : "(none)");
  }
  // The setting outlives the test, so the last row's folder is cleared.
  SetDownloadFolder("");
}

}  // namespace
}  // namespace nyx_os

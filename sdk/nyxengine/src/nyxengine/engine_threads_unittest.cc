// The engine's temp folder as rooms read it on their workers while the
// application's log parameters set another.

#include <ctype.h>

#include <atomic>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "src/nyxengine/nyxengineimp.h"

namespace rtcimp {
namespace {

const char kPrefix[] = "/var/tmp/corvala-logs-folder-";

TEST(EngineTempFolderTest, AFolderHandedOutStaysWholeWhileAnotherIsSet) {
  NYXEngineImp* engine = NYXEngineImp::instance();
  const std::string first = engine->getTempDir();
  std::atomic<bool> done{false};
  std::thread application([&] {
    for (int i = 0; i < 2000; ++i)
      engine->setTempDir(kPrefix + std::to_string(i % 10) + "/");
    done = true;
  });
  // A room keeps the reference while it makes its cache file's path.
  std::string wrong;
  bool last = false;
  while (!last) {
    last = done;
    const std::string& folder = engine->getTempDir();
    const std::string path = folder + "mediafile.dat";
    const std::string set = path.substr(0, sizeof(kPrefix) - 1);
    const bool whole =
        path == first + "mediafile.dat" ||
        (set == kPrefix && path.size() == sizeof(kPrefix) + 14 &&
         isdigit(static_cast<unsigned char>(path[sizeof(kPrefix) - 1])) &&
         path.compare(sizeof(kPrefix), std::string::npos, "/mediafile.dat") == 0);
    if (!whole && wrong.empty())
      wrong = path;
  }
  application.join();
  EXPECT_EQ("", wrong);
  EXPECT_EQ(kPrefix + std::string("9/"), engine->getTempDir());
  engine->release();
}

}  // namespace
}  // namespace rtcimp

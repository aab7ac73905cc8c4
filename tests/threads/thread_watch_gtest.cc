// Hooks the thread watch into every GoogleTest program, whatever its main:
// what the run started is recorded, and a run declared threadless that
// started a thread or a program of this build fails in the global
// tear-down.

#include <gtest/gtest.h>

#include <string>

#include "tests/threads/thread_watch.h"

namespace {

// ctest runs one test per process: the names of those that ran.
class RunNames : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& info) override {
    if (!names_.empty())
      names_ += ",";
    names_ += std::string(info.test_suite_name()) + "." + info.name();
  }
  void OnTestProgramEnd(const testing::UnitTest&) override {
    nyx_thread_watch::Record(names_);
  }
  const std::string& names() const { return names_; }

 private:
  std::string names_;
};

RunNames* g_names = nullptr;

class Watch : public testing::Environment {
 public:
  void TearDown() override {
    std::string verdict =
        nyx_thread_watch::Verdict(g_names ? g_names->names() : "this test");
    if (!verdict.empty())
      ADD_FAILURE() << verdict;
  }
};

const bool g_installed = [] {
  g_names = new RunNames;
  testing::UnitTest::GetInstance()->listeners().Append(g_names);
  testing::AddGlobalTestEnvironment(new Watch);
  return true;
}();

}  // namespace

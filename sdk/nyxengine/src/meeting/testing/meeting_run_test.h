#pragma once

// The fixture of a meeting run: the test signalling server, the two
// participants a and b, and the files the run leaves behind (kept and named
// when the test failed). At the end each participant is asked to leave,
// its lines are printed, then the participants, the run's other outside
// peers and the server are stopped.

#include <stdio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace testing {

class MeetingRunTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (RoomChild* child : {&a_, &b_}) {
      if (child->Write("leave"))
        child->Expect("left", nullptr, ChildLimitMs(5000));
    }
    for (const std::string& l : a_.lines())
      printf("a: %s\n", l.c_str());
    for (const std::string& l : b_.lines())
      printf("b: %s\n", l.c_str());
    a_.Stop();
    b_.Stop();
    StopPeers();
    server_.Stop();
    for (const std::string& path : files_) {
      if (HasFailure())
        printf("kept: %s\n", path.c_str());
      else
        std::remove(path.c_str());
    }
  }
  // The run's outside peers besides the server (a capture, a stream
  // source), stopped once the participants are.
  virtual void StopPeers() {}

  TwoProcessRoom server_;
  RoomChild a_;
  RoomChild b_;
  std::vector<std::string> files_;
};

}  // namespace testing
}  // namespace rtcimp

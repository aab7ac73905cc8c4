#pragma once

// The simulated library signed in, the conference agent made, and helpers
// for the tests of the agent and its callbacks.

#include <string>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "agents/conference_agent.h"
#include "gtest/gtest.h"
#include "mxsdk/mx_call.h"
#include "mxsdk/mxsdk.h"
#include "mxsdk/testing/mxsim.h"

class ConferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mxsim::SignIn("alice"), 0);
    agent = Conference_Agent::instance();
    ASSERT_NE(mxsim::ConferenceTable(), nullptr);
  }
  void TearDown() override {
    mxsim::WaitIdle();
    Logout();
    MXSDK_UnInitialize();
    mxsim::Reset();
    // Queued results of one test reach none of the next.
    QCoreApplication::processEvents();
  }

  // The arguments of a journal row after the key, one word each: numbers
  // in decimal, texts quoted, null texts "null", arrays "bytes:N".
  static std::string Describe(const mxsim::Row& row) {
    std::string out;
    for (const mxsdk::Arg& a : row.args) {
      if (!out.empty())
        out += "|";
      switch (a.kind) {
        case mxsdk::Arg::kText: out += "'" + a.bytes + "'"; break;
        case mxsdk::Arg::kNullText: out += "null"; break;
        case mxsdk::Arg::kBytes: out += "bytes:" + std::to_string(a.bytes.size()); break;
        default: out += std::to_string(a.i); break;
      }
    }
    return out;
  }

  Conference_Agent* agent = nullptr;
};

#pragma once

// Keeps the SDK agent's own handling of the sign-in requests off while a
// login-window test runs: the requests still leave as the agent's signals
// (the tests catch them), but the agent neither starts the IM SDK nor
// moves itself to the agent thread. Restored when the holder goes.

#include <QObject>

#include "agents/sdk_agent.h"

class HeldSdkAgent {
 public:
  HeldSdkAgent() {
    SDK_Agent* a = SDK_Agent::instance();
    QObject::disconnect(a, &SDK_Agent::sig_InitAgent, a, &SDK_Agent::slot_initAgent);
    QObject::disconnect(a, &SDK_Agent::sig_login, a, &SDK_Agent::slot_login);
  }
  ~HeldSdkAgent() {
    SDK_Agent* a = SDK_Agent::instance();
    QObject::connect(a, &SDK_Agent::sig_InitAgent, a, &SDK_Agent::slot_initAgent);
    QObject::connect(a, &SDK_Agent::sig_login, a, &SDK_Agent::slot_login);
  }
  HeldSdkAgent(const HeldSdkAgent&) = delete;
  HeldSdkAgent& operator=(const HeldSdkAgent&) = delete;
};

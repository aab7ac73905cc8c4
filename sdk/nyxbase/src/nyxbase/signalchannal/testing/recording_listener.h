#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/nyxbase/signalchannal/signalchannel.h"

namespace rtcbase {
namespace testing {

// Keeps every report it hears, with the clock of the moment; an optional
// action runs inside each call.
class RecordingListener : public SignalChannel::Listener {
 public:
  struct State {
    SignalChannel::SignalState state;
    int code;
  };
  std::vector<State> states;
  std::vector<std::string> records;
  std::function<void(const std::string&)> on_receive;
  std::function<void(SignalChannel::SignalState)> on_state;

  void OnStateChange(SignalChannel*, SignalChannel::SignalState state,
                     int code) override {
    states.push_back({state, code});
    if (on_state)
      on_state(state);
  }
  void OnReceive(SignalChannel*, const char* data, int len) override {
    records.emplace_back(data, len);
    if (on_receive)
      on_receive(records.back());
  }

  int Count(SignalChannel::SignalState s) const {
    int n = 0;
    for (const State& st : states)
      n += st.state == s;
    return n;
  }
};

}  // namespace testing
}  // namespace rtcbase

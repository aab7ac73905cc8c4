#pragma once

// The constraints object the SDK fills: plain lists of key and value texts.

#include <string>

#include "talk/app/webrtc/mediaconstraintsinterface.h"

namespace webrtc {

class FakeConstraints : public MediaConstraintsInterface {
 public:
  FakeConstraints() {}
  ~FakeConstraints() override {}

  const Constraints& GetMandatory() const override { return mandatory_; }
  const Constraints& GetOptional() const override { return optional_; }

  void AddMandatory(const std::string& key, const std::string& value) {
    mandatory_.push_back(Constraint(key, value));
  }
  void AddOptional(const std::string& key, const std::string& value) {
    optional_.push_back(Constraint(key, value));
  }

 private:
  Constraints mandatory_;
  Constraints optional_;
};

}  // namespace webrtc

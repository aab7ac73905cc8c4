#pragma once

// Media constraints: a mandatory and an optional list of key and value
// texts, and the lookup of a boolean constraint.

#include <string>
#include <vector>

namespace webrtc {

class MediaConstraintsInterface {
 public:
  struct Constraint {
    Constraint() {}
    Constraint(const std::string& key, const std::string& value)
        : key(key), value(value) {}
    std::string key;
    std::string value;
  };

  class Constraints : public std::vector<Constraint> {
   public:
    // The value of the first entry with |key|.
    bool FindFirst(const std::string& key, std::string* value) const;
  };

  virtual const Constraints& GetMandatory() const = 0;
  virtual const Constraints& GetOptional() const = 0;

 protected:
  virtual ~MediaConstraintsInterface() {}
};

// Looks |key| up among the mandatory constraints (a hit counts one in
// |mandatory_constraints|, whatever the value) and only then among the
// optional ones. True when found and its value reads as "true" or "false",
// which goes to |value|.
bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key,
                    bool* value,
                    size_t* mandatory_constraints);
// The same lookup for a value that must read whole as a decimal integer,
// respectively as a decimal fraction.
bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key,
                    int* value,
                    size_t* mandatory_constraints);
bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key,
                    double* value,
                    size_t* mandatory_constraints);

}  // namespace webrtc

#include "talk/app/webrtc/mediaconstraintsinterface.h"

#include <sstream>

namespace webrtc {

bool MediaConstraintsInterface::Constraints::FindFirst(
    const std::string& key,
    std::string* value) const {
  for (const Constraint& constraint : *this) {
    if (constraint.key == key) {
      *value = constraint.value;
      return true;
    }
  }
  return false;
}

bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key,
                    bool* value,
                    size_t* mandatory_constraints) {
  if (!constraints)
    return false;
  std::string string_value;
  if (constraints->GetMandatory().FindFirst(key, &string_value)) {
    if (mandatory_constraints)
      ++*mandatory_constraints;
  } else if (!constraints->GetOptional().FindFirst(key, &string_value)) {
    return false;
  }
  std::istringstream is(string_value);
  bool parsed = false;
  if (!(is >> std::boolalpha >> parsed))
    return false;
  *value = parsed;
  return true;
}

}  // namespace webrtc

/*
 * Looks constraints up by key and converts their text to int, double or bool. Each FindConstraint
 * overload gets the text from FindConstraintText, which asks FindFirst on the mandatory list and
 * then on the optional one, and parses it into a local. The caller's value is written only after
 * the parse succeeds, so a default put there beforehand survives a false return.
 */
#include "talk/app/webrtc/mediaconstraintsinterface.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>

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

namespace {

// Mandatory first (a hit counts, whatever the value), then optional.
bool FindConstraintText(const MediaConstraintsInterface* constraints,
                        const std::string& key,
                        std::string* text,
                        size_t* mandatory_constraints) {
  if (!constraints)
    return false;
  // A mandatory entry ends the search even if it can't be parsed later: mandatory "abc" with
  // optional "5" makes the int lookup return false, with the counter raised.
  if (constraints->GetMandatory().FindFirst(key, text)) {
    if (mandatory_constraints)
      ++*mandatory_constraints;
    return true;
  }
  return constraints->GetOptional().FindFirst(key, text);
}

}  // namespace

bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key,
                    int* value,
                    size_t* mandatory_constraints) {
  std::string text;
  if (!FindConstraintText(constraints, key, &text, mandatory_constraints))
    return false;
  char* end = nullptr;
  // strtol sets errno on overflow but doesn't clear it on success, so an old ERANGE would reject a
  // good number.
  errno = 0;
  const long parsed = strtol(text.c_str(), &end, 10);
  // Rejects empty text, leftovers as in "12px", and numbers outside int: 3000000000 fits a 64-bit
  // long but not an int.
  if (end == text.c_str() || *end != '\0' || errno == ERANGE ||
      parsed < INT_MIN || parsed > INT_MAX)
    return false;
  *value = static_cast<int>(parsed);
  return true;
}

bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key,
                    double* value,
                    size_t* mandatory_constraints) {
  std::string text;
  if (!FindConstraintText(constraints, key, &text, mandatory_constraints))
    return false;
  char* end = nullptr;
  const double parsed = strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0')
    return false;
  *value = parsed;
  return true;
}

bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key,
                    bool* value,
                    size_t* mandatory_constraints) {
  std::string string_value;
  if (!FindConstraintText(constraints, key, &string_value,
                          mandatory_constraints))
    return false;
  std::istringstream is(string_value);
  bool parsed = false;
  if (!(is >> std::boolalpha >> parsed))
    return false;
  *value = parsed;
  return true;
}

}  // namespace webrtc

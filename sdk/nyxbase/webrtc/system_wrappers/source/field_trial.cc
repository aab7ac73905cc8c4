/*
 * Looks up trial values in one process-wide string of name/value/ pairs. Only the pointer is
 * stored, so whoever installs a string must keep it alive and unchanged while lookups can run.
 */
#include "webrtc/system_wrappers/include/field_trial.h"

#include <atomic>

namespace webrtc {
namespace field_trial {

namespace {

// Nothing in the SDK installs a trial string; an application may.
std::atomic<const char*> g_trials_init_string{nullptr};

}  // namespace

// Walks the pairs from the left and compares whole names. For "B" in "A/1/B/2/", the first pair
// ends at index 3, the walk resumes at 4, and the value is the one character at 6. A malformed
// pair ends the walk, though pairs before it are still found.
std::string FindFullName(const std::string& name) {
  const char* trials = g_trials_init_string.load(std::memory_order_acquire);
  if (!trials)
    return std::string();

  const std::string trials_string(trials);
  std::string::size_type next_item = 0;
  while (next_item < trials_string.length()) {
    // Name ends before the next '/'.
    std::string::size_type name_end = trials_string.find('/', next_item);
    if (name_end == std::string::npos || next_item == name_end)
      break;
    // Value ends before the following '/'.
    std::string::size_type group_name_end =
        trials_string.find('/', name_end + 1);
    if (group_name_end == std::string::npos || name_end + 1 == group_name_end) {
      break;
    }
    if (trials_string.compare(next_item, name_end - next_item, name) == 0) {
      return trials_string.substr(name_end + 1, group_name_end - name_end - 1);
    }
    next_item = group_name_end + 1;
  }
  return std::string();
}

void InitFieldTrialsFromString(const char* trials_string) {
  g_trials_init_string.store(trials_string, std::memory_order_release);
}

const char* GetFieldTrialString() {
  return g_trials_init_string.load(std::memory_order_acquire);
}

}  // namespace field_trial
}  // namespace webrtc

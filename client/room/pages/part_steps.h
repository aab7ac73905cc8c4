#pragma once

// What a part built on first use is told before it exists: its owner keeps
// the steps here and hands them to the part once it is built, oldest first,
// so that the part shows what it would have shown had it come with the
// owner. A step with a key stands for a state (a checked button, a shown
// control): a later step of the same key replaces it, as only the last
// state counts.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

template <class Part>
class PartSteps {
 public:
  using Step = std::function<void(Part*)>;

  // Runs |step| on |part| at once when it is built (not null); else keeps
  // it for built().
  void to(Part* part, Step step, const char* key = nullptr) {
    if (part) {
      step(part);
      return;
    }
    const std::string name = key ? key : "";
    if (!name.empty()) {
      auto same = std::find_if(steps_.begin(), steps_.end(),
                               [&name](const auto& s) { return s.first == name; });
      if (same != steps_.end())
        steps_.erase(same);
    }
    steps_.emplace_back(name, std::move(step));
  }

  // |part| has just been built: it is given every kept step, oldest first.
  // A step may tell the part more (straight to it, as it is built now).
  void built(Part* part) {
    std::vector<std::pair<std::string, Step>> steps = std::move(steps_);
    steps_.clear();
    for (const auto& s : steps)
      s.second(part);
  }

  bool empty() const { return steps_.empty(); }
  // Forgets the kept steps (the owner will never build the part).
  void clear() { steps_.clear(); }

 private:
  std::vector<std::pair<std::string, Step>> steps_;
};

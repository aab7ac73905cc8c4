/*
 * Checks PartSteps with a part that writes down the texts it is told. The first test runs a table
 * of call lists in which an empty text means that the part is built, and compares the order of
 * what arrived. |built| plays the owner's pointer: null until the build, then handed to to(), so
 * that later steps run at once. The other tests cover a step that tells more during the build, and
 * steps that are cleared.
 */
#include "room/pages/part_steps.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// A part that writes down what it is told.
struct Part {
  std::vector<std::string> told;
};

// One call on the steps: tell |text| (under |key|, when set), or build
// the part (an empty text).
struct Call {
  const char* key;
  std::string text;
};

TEST(PartSteps, GivesWhatCameBeforeTheBuildInOrderWithTheLastOfEachKey) {
  struct Case {
    const char* name;
    std::vector<Call> calls;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"nothing told", {{nullptr, ""}}, {}},
      {"in the order told",
       {{nullptr, "a"}, {nullptr, "b"}, {nullptr, "c"}, {nullptr, ""}},
       {"a", "b", "c"}},
      {"unkeyed steps all kept",
       {{nullptr, "a"}, {nullptr, "a"}, {nullptr, ""}},
       {"a", "a"}},
      {"a key keeps its last state, in the place of that last one",
       {{"mic", "mic on"}, {nullptr, "x"}, {"mic", "mic off"}, {nullptr, ""}},
       {"x", "mic off"}},
      {"keys are apart",
       {{"mic", "mic on"}, {"camera", "camera on"}, {"mic", "mic off"}, {nullptr, ""}},
       {"camera on", "mic off"}},
      {"an empty key is no key",
       {{"", "a"}, {"", "b"}, {nullptr, ""}},
       {"a", "b"}},
      {"after the build each step runs at once",
       {{nullptr, "a"}, {nullptr, ""}, {"mic", "b"}, {"mic", "c"}},
       {"a", "b", "c"}},
  };
  // In the "mic" case "mic off" erases "mic on" and is appended behind "x", so the part hears "x",
  // then "mic off".
  for (const Case& c : cases) {
    PartSteps<Part> steps;
    Part part;
    Part* built = nullptr;
    for (const Call& call : c.calls) {
      if (call.text.empty()) {
        built = &part;
        steps.built(built);
        continue;
      }
      const std::string text = call.text;
      steps.to(built, [text](Part* p) { p->told.push_back(text); }, call.key);
      // Nothing reaches a part that is not built.
      if (!built)
        EXPECT_TRUE(part.told.empty()) << c.name;
    }
    EXPECT_EQ(part.told, c.told) << c.name;
    EXPECT_TRUE(steps.empty()) << c.name;
  }
}

TEST(PartSteps, AStepThatTellsMoreDuringTheBuildReachesThePartOnce) {
  PartSteps<Part> steps;
  Part part;
  Part* built = nullptr;
  // Captures |built| by reference: it is null while this step is kept but set when it runs, so the
  // inner step goes straight to the part, ahead of "second".
  steps.to(built, [&](Part* p) {
    p->told.push_back("first");
    // The owner's pointer is set before the kept steps are given.
    steps.to(built, [](Part* q) { q->told.push_back("from the first"); });
  });
  steps.to(built, [](Part* p) { p->told.push_back("second"); });
  built = &part;
  steps.built(built);
  EXPECT_EQ(part.told,
            (std::vector<std::string>{"first", "from the first", "second"}));
  EXPECT_TRUE(steps.empty());
}

TEST(PartSteps, ClearedStepsNeverReachThePart) {
  PartSteps<Part> steps;
  Part part;
  // The key shows that clear() drops keyed steps as well.
  steps.to(nullptr, [](Part* p) { p->told.push_back("a"); }, "k");
  EXPECT_FALSE(steps.empty());
  steps.clear();
  steps.built(&part);
  EXPECT_TRUE(part.told.empty());
}

}  // namespace

/*
 * Checks the JSON helpers from both sides: which texts parse and how deep they may nest, and which
 * member reads as which type. Failure must show as a false or null answer with the outputs in a
 * known state, so the tests fill outputs beforehand with values that would give a mistake away.
 */
#include "src/nyxbase/json_reader.h"

#include <json/json.h>

#include <string>

#include "gtest/gtest.h"

namespace rtcbase {
namespace {

// Nested(3) is "[[[]]]": the depth is the number of arrays open at once.
std::string Nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonReaderTest, ReadsJsonAndRefusesWhatIsNotOrNestsTooDeep) {
  std::string objects;
  // Runs one past the limit on purpose, giving 1001 open objects, and the closing braces match, so
  // depth is the only thing wrong with this text.
  for (int i = 0; i <= kJsonDepthLimit; ++i)
    objects += "{\"a\":";
  objects += "1" + std::string(kJsonDepthLimit + 1, '}');
  const struct {
    const char* what;
    std::string text;
    bool parses;
  } cases[] = {
      {"an object", R"({"a":[1,{"b":"c"}]})", true},
      {"a comment", "// a note\n{\"a\":1 /* one */}", true},
      {"a bare value", "7", true},
      {"empty", "", false},
      {"cut short", R"({"a":)", false},
      {"single quotes", "{'a':1}", false},
      {"arrays at the limit", Nested(kJsonDepthLimit), true},
      {"arrays past the limit", Nested(kJsonDepthLimit + 1), false},
      {"objects past the limit", objects, false},
      {"unclosed arrays 100000 deep", std::string(100000, '['), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as a number, so finding null after a failure proves that the root was cleared and not
    // merely left alone.
    Json::Value root(7);
    EXPECT_EQ(c.parses, ReadJson(c.text, &root));
    if (!c.parses) {
      EXPECT_TRUE(root.isNull());
    }
  }
}

TEST(JsonReaderTest, ADepthLimitOfTheCallersOwnHolds) {
  Json::Value root;
  EXPECT_TRUE(ReadJson(Nested(3), &root, 3));
  // One level over the caller's limit fails, though it is far below the default of 1000.
  EXPECT_FALSE(ReadJson(Nested(4), &root, 3));
}

// Reading a member as a kind it is not makes the library throw; here it is
// a member that is not there.
TEST(JsonReaderTest, MembersReadOnlyAsTheirOwnKind) {
  Json::Value reply;
  // The numbers sit around the type limits: 4294967296 is one more than a uint32_t holds, and
  // 4000000000 fits a uint32_t but not an int32_t, which ends at 2147483647.
  ASSERT_TRUE(ReadJson(R"({"text":"t","int":-7,"big":4294967296,
                           "unsigned":4000000000,"real":1.5,"whole":2.0,
                           "object":{},"array":[1],"null":null,"yes":true})",
                       &reply));
  const struct {
    const char* name;
    bool text, int32, uint32, int64;
  } cases[] = {
      {"text", true, false, false, false},
      {"int", false, true, false, true},
      {"big", false, false, false, true},
      {"unsigned", false, false, true, true},
      {"real", false, false, false, false},
      {"whole", false, true, true, true},
      {"object", false, false, false, false},
      {"array", false, false, false, false},
      {"null", false, false, false, false},
      {"yes", false, false, false, false},
      {"absent", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "kept";
    int32_t int32 = 11;
    uint32_t uint32 = 12;
    int64_t int64 = 13;
    EXPECT_EQ(c.text, JsonMemberAs(reply, c.name, &text));
    EXPECT_EQ(c.int32, JsonMemberAs(reply, c.name, &int32));
    EXPECT_EQ(c.uint32, JsonMemberAs(reply, c.name, &uint32));
    EXPECT_EQ(c.int64, JsonMemberAs(reply, c.name, &int64));
    // What does not read leaves the value as it was.
    EXPECT_TRUE(c.text || text == "kept");
    EXPECT_TRUE(c.int32 || int32 == 11);
    EXPECT_TRUE(c.uint32 || uint32 == 12u);
    EXPECT_TRUE(c.int64 || int64 == 13);
  }
  // The table only checks whether a read succeeds; these two check the value, the second being one
  // that 32 bits would cut to 0.
  std::string text;
  ASSERT_TRUE(JsonMemberAs(reply, "text", &text));
  EXPECT_EQ("t", text);
  int64_t big = 0;
  ASSERT_TRUE(JsonMemberAs(reply, "big", &big));
  EXPECT_EQ(4294967296, big);
}

TEST(JsonReaderTest, NothingIsAMemberOfWhatIsNoObject) {
  // Each text is valid JSON, so the parse succeeds and the missing member is down to the kind of
  // the root alone.
  for (const char* text : {"[1]", "\"name\"", "3", "null", "true"}) {
    SCOPED_TRACE(text);
    Json::Value value;
    ASSERT_TRUE(ReadJson(text, &value));
    EXPECT_EQ(nullptr, JsonMember(value, "name"));
    std::string out;
    EXPECT_FALSE(JsonMemberAs(value, "name", &out));
  }
}

}  // namespace
}  // namespace rtcbase

/*
 * Checks which texts the client's JSON reader accepts, with nesting tried at the limit, one past
 * it and far beyond. Refused texts must also leave an error message and a null root. A second test
 * covers the byte array form and the dropping of comments.
 */
#include "shell/json_reader.h"

#include <string>

#include <QByteArray>

#include <json/json.h>

#include "gtest/gtest.h"

namespace {

std::string nested(char open, char close, int depth, const std::string& inside = "") {
  return std::string(size_t(depth), open) + inside + std::string(size_t(depth), close);
}

TEST(JsonReaderTest, ReadsJsonAndRefusesWhatIsNotOrNestsTooDeep) {
  const struct {
    const char* what;
    std::string text;
    bool parses;
  } cases[] = {
      {"an object", R"({"a":[1,{"b":"c"}]})", true},
      {"a comment", "// the site's\n{\"a\":1 /* one */}", true},
      {"a bare value", "7", true},
      {"empty", "", false},
      {"cut short", R"({"a":)", false},
      {"single quotes", "{'a':1}", false},
      {"arrays at the limit", nested('[', ']', kJsonDepthLimit), true},
      {"arrays past the limit", nested('[', ']', kJsonDepthLimit + 1), false},
      {"arrays 2000 deep", nested('[', ']', 2000), false},
      {"objects past the limit", [] {
         std::string t;
         // Counting from 0 through the limit opens 101 objects, one too many, and the same number
         // of braces closes them: only the depth is wrong.
         for (int i = 0; i <= kJsonDepthLimit; ++i)
           t += "{\"a\":";
         t += "1";
         return t + std::string(size_t(kJsonDepthLimit + 1), '}');
       }(),
       false},
      {"unclosed arrays 100000 deep", std::string(100000, '['), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from 7 shows that a refused text resets the root; a default value would be null
    // anyway.
    Json::Value root(7);
    std::string errors;
    EXPECT_EQ(c.parses, readJson(c.text.data(), c.text.data() + c.text.size(), &root, &errors));
    if (!c.parses) {
      EXPECT_FALSE(errors.empty());
      EXPECT_TRUE(root.isNull());
    }
  }
}

TEST(JsonReaderTest, CommentsAreDroppedAndBytesReadAsText) {
  Json::Value root;
  ASSERT_TRUE(readJson(QByteArray("{\"名\": \"值\" // note\n}"), &root));
  ASSERT_TRUE(root.isObject());
  EXPECT_EQ("值", root["名"].asString());
  // The note follows the value on its line, where the library would attach it if comments were
  // kept.
  EXPECT_FALSE(root["名"].hasComment(Json::commentAfterOnSameLine));
}

}  // namespace

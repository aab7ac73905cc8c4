// Every text of the SDP corpus (testdata/sdp) and every hand-built shape
// reads, writes and reads back to the same model.

#include <dirent.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/testing/sdp_model_compare.h"
#include "talk/app/webrtc/testing/sdp_offer_fixture.h"
#include "talk/app/webrtc/webrtcsdp.h"

namespace webrtc {
namespace {

// Falls back to the current directory when NYX_SOURCE_ROOT is unset, so the tests then have to be
// started from the source root.
std::string CorpusDir() {
  const char* root = getenv("NYX_SOURCE_ROOT");
  return std::string(root ? root : ".") +
         "/sdk/nyxbase/talk/app/webrtc/testdata/sdp";
}

// A directory that can't be opened gives an empty list, not an error; the size check in the corpus
// test turns that into a failure. The names come in readdir order, which is not sorted.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  if (DIR* dir = opendir(CorpusDir().c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The size test comes first so that size() - 4 can't wrap around on short names like "." and
      // "..".
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".sdp") == 0)
        files.push_back(name);
    }
    closedir(dir);
  }
  return files;
}

// Null when the text can't be read, with the reason left in |error|. The model is made as kOffer
// even for the answer shape below, since the writer puts no line for the type into the text.
std::unique_ptr<SdpSessionDescription> Read(const std::string& text,
                                            SdpErrorInfo* error) {
  std::unique_ptr<SdpSessionDescription> jdesc(
      new SdpSessionDescription(SessionDescriptionInterface::kOffer));
  if (!DeserializeSessionDescription(text, jdesc.get(), error))
    return nullptr;
  return jdesc;
}

TEST(SdpRoundTripTest, EveryCorpusTextReadsWritesAndReadsBack) {
  const std::vector<std::string> files = CorpusFiles();
  // Ours, aiortc's and the hand-written modern offer.
  ASSERT_GE(files.size(), 9u) << CorpusDir();
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    std::ifstream in(CorpusDir() + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();

    SdpErrorInfo error;
    std::unique_ptr<SdpSessionDescription> first = Read(text.str(), &error);
    ASSERT_NE(nullptr, first) << error.line << ": " << error.description;
    EXPECT_GT(first->number_of_mediasections(), 0u);
    const std::string written = SerializeSessionDescription(*first);
    std::unique_ptr<SdpSessionDescription> second = Read(written, &error);
    ASSERT_NE(nullptr, second) << error.line << ": " << error.description;
    EXPECT_TRUE(testing::SameDescription(*first, *second)) << written;
    // Writing the second model again must give the same bytes, which also catches differences that
    // SameDescription might not look at.
    EXPECT_EQ(written, SerializeSessionDescription(*second));
    // Our own texts are what our writer makes of what it reads.
    if (name.compare(0, 4, "our_") == 0) {
      // Texts from elsewhere may order or space their lines in another way, so they are held to
      // the model comparison and not to this one.
      EXPECT_EQ(text.str(), written);
    }
  }
}

TEST(SdpRoundTripTest, HandBuiltShapesComeBackAsBuilt) {
  // shapes[0] keeps the defaults, and each later shape departs from them in its own way.
  std::vector<testing::OfferShape> shapes(5);
  shapes[1].dtls = false;
  shapes[1].data = 1;
  shapes[1].bundle = false;
  shapes[2].type = SessionDescriptionInterface::kAnswer;
  shapes[3].reject_video = true;
  shapes[3].data = 0;
  shapes[4].candidates = false;
  shapes[4].audio = false;
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    std::unique_ptr<SdpSessionDescription> built =
        testing::BuildFixtureDescription(shapes[i]);
    SdpErrorInfo error;
    std::unique_ptr<SdpSessionDescription> read =
        Read(SerializeSessionDescription(*built), &error);
    ASSERT_NE(nullptr, read) << error.description;
    EXPECT_TRUE(testing::SameDescription(*built, *read));
  }
}

}  // namespace
}  // namespace webrtc

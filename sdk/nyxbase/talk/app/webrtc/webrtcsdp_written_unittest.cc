// What the reader and writer make of known texts, byte for byte: every
// corpus text and fuzz seed, each cut short after every line and each
// with every one of its lines left out, is read and, when it reads,
// written again. The digest of the result (the written text, or the
// failing line and the reason) must equal the one recorded in
// testdata/sdp/written_digests.txt, so that a faster reader or writer
// cannot change a byte of either without this test saying which case.

#include <ctype.h>
#include <dirent.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/webrtcsdp.h"

namespace webrtc {
namespace {

std::string SourceDir() {
  const char* root = getenv("NYX_SOURCE_ROOT");
  return std::string(root ? root : ".") + "/sdk/nyxbase/talk/app/webrtc/";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The texts by name ("sdp/x.sdp", "fuzz/webrtcsdp/y.sdp"), sorted.
std::map<std::string, std::string> Texts() {
  std::map<std::string, std::string> texts;
  for (const char* folder : {"testdata/sdp", "testdata/fuzz/webrtcsdp"}) {
    const std::string dir = SourceDir() + folder;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "README.md" ||
            name == "written_digests.txt")
          continue;
        texts[std::string(folder).substr(9) + "/" + name] =
            ReadFile(dir + "/" + name);
      }
      closedir(d);
    }
  }
  return texts;
}

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// A stream the text names by its SSRC records alone gets a random track
// id of 8 base64 characters: each such word of |written| that |text| does
// not hold becomes "<drawn>", so that the digest stays the same from run
// to run and still covers every other byte.
std::string MaskDrawnIds(const std::string& text, std::string written) {
  const auto is_word = [](char c) {
    return isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/';
  };
  for (size_t i = 0; i + 8 <= written.size(); ++i) {
    if ((i > 0 && is_word(written[i - 1])) ||
        !std::all_of(written.begin() + i, written.begin() + i + 8, is_word) ||
        (i + 8 < written.size() && is_word(written[i + 8])))
      continue;
    if (text.find(written.substr(i, 8)) == std::string::npos)
      written.replace(i, 8, "<drawn>");
  }
  return written;
}

std::string Outcome(const std::string& text) {
  SdpSessionDescription jdesc(SessionDescriptionInterface::kOffer);
  SdpErrorInfo error;
  if (!DeserializeSessionDescription(text, &jdesc, &error))
    return "refused\n" + error.line + "\n" + error.description + "\n";
  return "written\n" + MaskDrawnIds(text, SerializeSessionDescription(jdesc));
}

// The line ends of |text|: the offsets just past each '\n'.
std::vector<size_t> LineEnds(const std::string& text) {
  std::vector<size_t> ends;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n')
      ends.push_back(i + 1);
  }
  if (ends.empty() || ends.back() != text.size())
    ends.push_back(text.size());
  return ends;
}

// Case name -> text: each whole text, its prefixes and its texts with one
// line left out.
std::map<std::string, std::string> Cases() {
  std::map<std::string, std::string> cases;
  for (const auto& named : Texts()) {
    const std::string& text = named.second;
    cases[named.first] = text;
    const std::vector<size_t> ends = LineEnds(text);
    size_t begin = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
      cases[named.first + " cut " + std::to_string(i)] =
          text.substr(0, ends[i]);
      cases[named.first + " without " + std::to_string(i)] =
          text.substr(0, begin) + text.substr(ends[i]);
      begin = ends[i];
    }
  }
  return cases;
}

TEST(SdpWrittenTest, EveryCaseReadsAndWritesAsRecorded) {
  const std::string digests_path = SourceDir() + "testdata/sdp/written_digests.txt";
  std::map<std::string, std::string> recorded;
  {
    std::ifstream in(digests_path);
    std::string line;
    while (std::getline(in, line)) {
      const size_t tab = line.rfind('\t');
      if (tab != std::string::npos)
        recorded[line.substr(0, tab)] = line.substr(tab + 1);
    }
  }
  const std::map<std::string, std::string> cases = Cases();
  // The corpus, the seeds and their variants: hundreds of cases.
  ASSERT_GT(cases.size(), 500u) << SourceDir();
  std::ostringstream actual;
  int refused = 0;
  for (const auto& c : cases) {
    const std::string outcome = Outcome(c.second);
    if (outcome.compare(0, 7, "refused") == 0)
      ++refused;
    std::ostringstream digest;
    digest << std::hex << Fnv1a(outcome);
    actual << c.first << '\t' << digest.str() << '\n';
    auto it = recorded.find(c.first);
    if (it == recorded.end()) {
      ADD_FAILURE() << "no digest recorded for " << c.first;
      continue;
    }
    EXPECT_EQ(it->second, digest.str()) << c.first << ":\n" << outcome;
  }
  EXPECT_EQ(cases.size(), recorded.size());
  // Both paths are exercised: texts that read and texts that are refused.
  EXPECT_GT(refused, 50);
  EXPECT_LT(static_cast<size_t>(refused), cases.size() / 2);
  if (HasFailure()) {
    const std::string out = ::testing::TempDir() + "written_digests.txt";
    std::ofstream(out) << actual.str();
    ADD_FAILURE() << "this run's digests: " << out;
  }
}

}  // namespace
}  // namespace webrtc

// A mix recording's records as the composer reads them: the layout commands
// ("mergeview", "video-add", "video-mod", "video-rmv", "video-type"), the
// "scaletype" metadata and the cameras' frames, in any order, with any
// texts and stamps. The composed records are one H.264 stream of the
// composer's size, its first frame a key frame, their stamps rising and,
// while the input's stamps do not go back, none after the record that
// brought it; a recording with media always gives a picture.
//
// The input is text, one record a line:
//   W H                       the first line: the "mergeview" size
//   m STAMP KEY VALUE         metadata
//   c STAMP NAME TEXT         a command
//   v STAMP STREAM FRAME TEXT a video frame: FRAME "a0".."e9" is frame 0..9
//                             of one of the clips below (codec in TEXT),
//                             other words are the frame's own bytes
//   a STAMP STREAM TEXT       an audio frame
// Clips made once at start: H.264 (codec=1) a 32x24, b 8x40, c 64x16,
// d 2x2; e 24x24 VP8 (codec=0) when libvpx is there.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "mediacrate/kvf.h"
#include "mediacrate/testing/kvf_test_media.h"
#include "mix_composer.h"

namespace {

using mediacrate::MixComposer;

// Keeps one input cheap: the encoder's work grows with the picture.
constexpr int kMaxSize = 96;
constexpr int kMaxRecords = 64;

struct Clip {
  std::vector<std::string> frames;
};

Clip Encode(const char* name, int width, int height, int count) {
  Clip clip;
  for (auto& f : mediacrate_testing::EncodeClip(name, width, height, count,
                                                4, 200000)) {
    clip.frames.push_back(std::move(f.data));
  }
  return clip;
}

std::vector<Clip>* clips = nullptr;

void Check(bool ok) {
  if (!ok)
    abort();
}

// The next word of |line| from |*at| on (blanks between words skipped).
std::string Word(const std::string& line, size_t* at) {
  while (*at < line.size() && line[*at] == ' ')
    ++*at;
  const size_t end = std::min(line.find(' ', *at), line.size());
  std::string word = line.substr(*at, end - *at);
  *at = end;
  return word;
}

std::string Rest(const std::string& line, size_t at) {
  while (at < line.size() && line[at] == ' ')
    ++at;
  return line.substr(at);
}

bool Parse(const std::string& line, KvfRecord* record) {
  size_t at = 0;
  const std::string kind = Word(line, &at);
  const std::string stamp = Word(line, &at);
  if (kind.size() != 1 || stamp.empty() ||
      stamp.find_first_not_of("0123456789") != std::string::npos ||
      stamp.size() > 10)
    return false;
  const unsigned long long ms = strtoull(stamp.c_str(), nullptr, 10);
  if (ms > 0xFFFFFFFFull)
    return false;
  *record = KvfRecord();
  record->stampMs = static_cast<uint32_t>(ms);
  record->name = Word(line, &at);
  switch (kind[0]) {
    case 'm':
      record->kind = KvfRecord::kMeta;
      record->text = Rest(line, at);
      return true;
    case 'c':
      record->kind = KvfRecord::kCommand;
      record->text = Rest(line, at);
      return true;
    case 'a':
      record->kind = KvfRecord::kMedia;
      record->type = 1;
      record->text = Rest(line, at);
      record->data = "audio";
      return true;
    case 'v': {
      record->kind = KvfRecord::kMedia;
      record->type = 2;
      const std::string frame = Word(line, &at);
      record->text = Rest(line, at);
      if (frame.size() == 2 && frame[0] >= 'a' && frame[0] <= 'e' &&
          frame[1] >= '0' && frame[1] <= '9') {
        const Clip& clip = (*clips)[frame[0] - 'a'];
        if (!clip.frames.empty())
          record->data = clip.frames[(frame[1] - '0') % clip.frames.size()];
      } else {
        record->data = frame;
      }
      return true;
    }
    default:
      return false;
  }
}

// The composed records since the last look: one stream, the composer's
// size, rising stamps, none later than |until|.
struct Output {
  std::vector<KvfRecord> records;
  size_t seen = 0;
  int64_t last = -1;

  void Look(const MixComposer& mix, int64_t until) {
    for (; seen < records.size(); ++seen) {
      const KvfRecord& r = records[seen];
      Check(r.kind == KvfRecord::kMedia && r.type == 2 &&
            r.name == MixComposer::kStreamId && !r.data.empty());
      std::map<std::string, std::string> params;
      Check(IKvfFile::string2params(r.text, &params));
      Check(params["codec"] == "1" &&
            params["w"] == std::to_string(mix.width()) &&
            params["h"] == std::to_string(mix.height()));
      if (seen == 0)
        Check(params["key"] == "1");
      Check(static_cast<int64_t>(r.stampMs) > last);
      last = r.stampMs;
      if (until >= 0)
        Check(last <= until);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A damaged file is a log line each; thousands of inputs would flood.
  vexo::setLogParams("none", nullptr);
  av_log_set_level(AV_LOG_QUIET);
  clips = new std::vector<Clip>{
      Encode("libx264", 32, 24, 3), Encode("libx264", 8, 40, 3),
      Encode("libx264", 64, 16, 3), Encode("libx264", 2, 2, 2),
      Encode("libvpx", 24, 24, 3)};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (size_t at = 0; at <= text.size() && lines.size() <= kMaxRecords;) {
    size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  int width = 0, height = 0;
  if (sscanf(lines[0].c_str(), "%d %d", &width, &height) != 2 || width < 0 ||
      height < 0)
    return 0;
  width %= kMaxSize + 1;
  height %= kMaxSize + 1;

  MixComposer mix(width, height);
  Check(mix.width() == (width & ~1) && mix.height() == (height & ~1));
  Check(mix.ok() == (mix.width() >= 2 && mix.height() >= 2));
  Output out;
  bool media = false;
  bool rising = true;
  int64_t previous = -1;
  for (size_t i = 1; i < lines.size(); ++i) {
    KvfRecord record;
    if (!Parse(lines[i], &record))
      continue;
    rising = rising && record.stampMs >= previous;
    previous = record.stampMs;
    media = media || record.kind == KvfRecord::kMedia;
    mix.Add(record, &out.records);
    out.Look(mix, rising ? record.stampMs : -1);
  }
  mix.Finish(&out.records);
  out.Look(mix, -1);
  Check(mix.ok() ? out.records.empty() != media : out.records.empty());
  return 0;
}

/*
 * Writes an MP4 in one pass, with a single seek back at the end. MP4Create puts down the ftyp box
 * and an mdat header whose size is still zero, MP4WriteSample appends each sample's bytes and
 * notes offset, size and duration in its Track, and MP4Close builds the movie box from those
 * notes, appends it and fills in the mdat size. Since the notes stay in memory until then, tracks,
 * parameter sets and the time scale can change up to MP4Close. Boxes are built from the inside out
 * as byte vectors, because a box starts with the size of its finished body.
 */
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "mp4v2/mp4v2.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the low 8 bits only, which the wider writers rely on: Put16 of 0x1234 appends 0x12, then
// 0x34, the big-endian order MP4 uses.
void Put8(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
}
void Put16(Bytes& b, uint32_t v) {
  Put8(b, v >> 8);
  Put8(b, v);
}
void Put24(Bytes& b, uint32_t v) {
  Put8(b, v >> 16);
  Put16(b, v);
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v);
}
void Put64(Bytes& b, uint64_t v) {
  Put32(b, static_cast<uint32_t>(v >> 32));
  Put32(b, static_cast<uint32_t>(v));
}
void PutBytes(Bytes& b, const Bytes& v) {
  b.insert(b.end(), v.begin(), v.end());
}

// A box: size, type, then |body|.
Bytes Box(const char* type, const Bytes& body) {
  Bytes b;
  // The size counts its own four bytes and the four of the type: a 12-byte body gives 20.
  Put32(b, static_cast<uint32_t>(body.size() + 8));
  b.insert(b.end(), type, type + 4);
  PutBytes(b, body);
  return b;
}
// Puts a version byte and 24 flag bits before the body. The version sets the field widths a reader
// expects, so it must agree with how the body was filled.
Bytes FullBox(const char* type, uint8_t version, uint32_t flags,
              const Bytes& body) {
  Bytes full;
  Put8(full, version);
  Put24(full, flags);
  PutBytes(full, body);
  return Box(type, full);
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    PutBytes(out, p);
  return out;
}

// The identity transform: 0x00010000 is 1.0 in 16.16 fixed point, and the last entry is 1.0 in
// 2.30.
void PutMatrix(Bytes& b) {
  static const uint32_t kUnity[9] = {0x00010000, 0, 0, 0, 0x00010000, 0,
                                     0,          0, 0x40000000};
  for (uint32_t v : kUnity)
    Put32(b, v);
}

// An MPEG-4 descriptor with its size in four 7-bit groups.
Bytes Descriptor(uint8_t tag, const Bytes& body) {
  Bytes d;
  Put8(d, tag);
  uint32_t size = static_cast<uint32_t>(body.size());
  // The top bit says that another size byte follows, so the last group goes without it. A body of
  // 200 bytes gives 0x80 0x80 0x81 0x48, as 200 is 1 * 128 + 72.
  Put8(d, 0x80 | ((size >> 21) & 0x7F));
  Put8(d, 0x80 | ((size >> 14) & 0x7F));
  Put8(d, 0x80 | ((size >> 7) & 0x7F));
  Put8(d, size & 0x7F);
  PutBytes(d, body);
  return d;
}

// What is known of one track until its boxes are written. sizes, durations and offsets run in
// parallel, one entry per stored sample, and must grow together.
struct Track {
  uint32_t id = 0;
  bool video = false;
  bool vp8 = false;
  uint32_t timeScale = 1000;
  // MP4_INVALID_DURATION means the track has no default; a sample that brings no duration either
  // then gets 0.
  MP4Duration fixedDuration = MP4_INVALID_DURATION;
  uint16_t width = 0;
  uint16_t height = 0;
  // A length size of 3 stands for four-byte lengths before the NAL units of a sample.
  uint8_t profile = 0, compat = 0, level = 0, lengthSizeMinusOne = 3;
  uint8_t audioType = MP4_MPEG4_AUDIO_TYPE;
  std::vector<Bytes> sps, pps;
  Bytes esConfig;
  std::vector<uint32_t> sizes;
  std::vector<uint32_t> durations;
  std::vector<uint64_t> offsets;
  std::vector<uint32_t> syncSamples;  // 1-based
  // In ticks of the track's own timeScale, and the sum of durations.
  uint64_t totalDuration = 0;
  uint32_t maxSize = 0;
  uint64_t totalBytes = 0;
};

// The object behind an MP4FileHandle. It owns the tracks and the open FILE, and MP4Close frees it.
struct Mp4File {
  FILE* file = nullptr;
  std::string name;
  uint32_t timeScale = 1000;
  // Where the mdat header starts; MP4Close finds the size field to fill in from here.
  uint64_t mdatStart = 0;
  // Bytes written so far, which is also the file offset of the next sample.
  uint64_t position = 0;
  // Set by the first short write and not cleared again; MP4WriteSample refuses samples from then
  // on.
  bool failed = false;
  std::vector<std::unique_ptr<Track>> tracks;

  // Null for an unknown id. The pointer outlives later additions to tracks, since the vector holds
  // pointers and not the tracks themselves.
  Track* track(MP4TrackId id) {
    for (auto& t : tracks) {
      if (t->id == id)
        return t.get();
    }
    return nullptr;
  }
  bool write(const void* data, size_t size) {
    if (size && fwrite(data, 1, size, file) != size) {
      failed = true;
      return false;
    }
    position += size;
    return true;
  }
};

Mp4File* AsFile(MP4FileHandle handle) {
  return static_cast<Mp4File*>(handle);
}

// Rescales ticks, rounding down: 48000 ticks at 16000 a second become 270000 at 90000. The product
// is taken in 128 bits so that a long duration times a large scale cannot overflow.
uint64_t ToMovieTime(uint64_t value, uint32_t from, uint32_t to) {
  if (from == 0)
    return 0;
  return static_cast<uint64_t>(
      (static_cast<unsigned __int128>(value) * to) / from);
}

// Packs equal neighbouring durations into (count, duration) pairs: 1024, 1024, 512 become (2,
// 1024), (1, 512), with an entry count of 2. A track without samples gets a count of 0.
Bytes Stts(const Track& t) {
  Bytes entries;
  uint32_t count = 0;
  size_t i = 0;
  while (i < t.durations.size()) {
    size_t j = i;
    while (j < t.durations.size() && t.durations[j] == t.durations[i])
      ++j;
    Put32(entries, static_cast<uint32_t>(j - i));
    Put32(entries, t.durations[i]);
    ++count;
    i = j;
  }
  Bytes body;
  Put32(body, count);
  PutBytes(body, entries);
  return FullBox("stts", 0, 0, body);
}

// Describes the track's coding to a player: vp08 or avc1 for video, mp4a for audio. The fields are
// positional, so the zero runs are reserved or predefined space that has to keep its exact length.
Bytes SampleEntry(const Track& t) {
  Bytes entry;
  for (int i = 0; i < 6; ++i)
    Put8(entry, 0);
  Put16(entry, 1);  // data_reference_index
  if (t.video) {
    for (int i = 0; i < 16; ++i)
      Put8(entry, 0);
    Put16(entry, t.width);
    Put16(entry, t.height);
    // 72 dpi in 16.16 fixed point, across and down.
    Put32(entry, 0x00480000);
    Put32(entry, 0x00480000);
    Put32(entry, 0);
    // One picture in each sample; the 32 zero bytes after it are an empty compressor name.
    Put16(entry, 1);
    for (int i = 0; i < 32; ++i)
      Put8(entry, 0);
    Put16(entry, 0x0018);
    Put16(entry, 0xFFFF);
    if (t.vp8) {
      // Profile 0, level 0 (not given); 8 bits, 4:2:0 with the chroma
      // sited as VP8 sites it (1), limited range; colours unspecified (2);
      // no initialization data.
      Bytes vpcc;
      Put8(vpcc, 0);
      Put8(vpcc, 0);
      // Four bits of depth, three of chroma layout and one for full range, together 0x82.
      Put8(vpcc, (8 << 4) | (1 << 1) | 0);
      Put8(vpcc, 2);
      Put8(vpcc, 2);
      Put8(vpcc, 2);
      Put16(vpcc, 0);
      PutBytes(entry, FullBox("vpcC", 1, 0, vpcc));
      return Box("vp08", entry);
    }
    Bytes avcc;
    Put8(avcc, 1);
    // The first SPS names the profile when the track was made without.
    Put8(avcc, t.profile);
    Put8(avcc, t.compat);
    Put8(avcc, t.level);
    // The six reserved high bits are ones, so a length size of 3 gives 0xFF.
    Put8(avcc, 0xFC | (t.lengthSizeMinusOne & 3));
    // The count has only five bits, under three reserved ones: one set gives 0xE1, and sets after
    // the 31st are left out.
    size_t sps_count = t.sps.size() > 31 ? 31 : t.sps.size();
    Put8(avcc, 0xE0 | static_cast<uint8_t>(sps_count));
    for (size_t i = 0; i < sps_count; ++i) {
      Put16(avcc, static_cast<uint32_t>(t.sps[i].size()));
      PutBytes(avcc, t.sps[i]);
    }
    // This count is a whole byte, hence the limit of 255.
    size_t pps_count = t.pps.size() > 255 ? 255 : t.pps.size();
    Put8(avcc, static_cast<uint8_t>(pps_count));
    for (size_t i = 0; i < pps_count; ++i) {
      Put16(avcc, static_cast<uint32_t>(t.pps[i].size()));
      PutBytes(avcc, t.pps[i]);
    }
    PutBytes(entry, Box("avcC", avcc));
    return Box("avc1", entry);
  }
  // AudioSpecificConfig: 5 bits object type, 4 bits frequency index, 4 bits
  // channel configuration.
  uint32_t channels = 2;
  // The channel bits lie in the second byte below the last frequency bit: 0x14 0x08 gives 0x08 >>
  // 3 = 1, mono. A short or absent configuration, or a value of 0, leaves the default of 2.
  if (t.esConfig.size() >= 2)
    channels = (t.esConfig[1] >> 3) & 0x0F;
  if (channels == 0)
    channels = 2;
  Put32(entry, 0);
  Put32(entry, 0);
  Put16(entry, channels);
  Put16(entry, 16);
  Put16(entry, 0);
  Put16(entry, 0);
  // The rate is 16.16 fixed point, so the whole number goes in the high half: 16000 becomes
  // 0x3E800000.
  Put32(entry, (t.timeScale & 0xFFFF) << 16);
  Bytes dec;
  Put8(dec, t.audioType);
  Put8(dec, 0x15);  // audio stream, upstream 0, reserved 1
  Put24(dec, t.maxSize);
  uint64_t seconds_x = t.totalDuration;
  uint32_t avg = 0;
  // Bits per second: 16000 bytes over 32000 ticks at 16000 a second are two seconds, so 64000. A
  // track without duration keeps 0 and avoids the division by zero.
  if (seconds_x > 0 && t.timeScale > 0)
    avg = static_cast<uint32_t>(t.totalBytes * 8 * t.timeScale / seconds_x);
  Put32(dec, avg);
  Put32(dec, avg);
  if (!t.esConfig.empty())
    PutBytes(dec, Descriptor(0x05, t.esConfig));
  // The descriptors nest: 0x03 holds the track id, the decoder configuration 0x04 and the sync
  // layer setting 0x06, and 0x04 in turn holds the AudioSpecificConfig as 0x05.
  Bytes es;
  Put16(es, t.id);
  Put8(es, 0);
  PutBytes(es, Descriptor(0x04, dec));
  PutBytes(es, Descriptor(0x06, Bytes{0x02}));
  PutBytes(entry, FullBox("esds", 0, 0, Descriptor(0x03, es)));
  return Box("mp4a", entry);
}

// Builds one track's box from the leaves up. Two clocks are in play: tkhd gives the duration in
// the movie's time scale, mdhd in the track's own.
Bytes Trak(const Mp4File& f, const Track& t) {
  uint64_t movieDuration = ToMovieTime(t.totalDuration, t.timeScale, f.timeScale);
  Bytes tkhd;
  Put32(tkhd, 0);  // creation
  Put32(tkhd, 0);  // modification
  Put32(tkhd, t.id);
  Put32(tkhd, 0);
  Put32(tkhd, static_cast<uint32_t>(movieDuration));
  Put32(tkhd, 0);
  Put32(tkhd, 0);
  Put16(tkhd, 0);  // layer
  Put16(tkhd, t.video ? 0 : 1);  // alternate group
  // The volume in 8.8 fixed point: 1.0 for sound, 0 for video.
  Put16(tkhd, t.video ? 0 : 0x0100);
  Put16(tkhd, 0);
  PutMatrix(tkhd);
  // Width and height are 16.16 fixed point, so the pixels go in the high half.
  Put32(tkhd, t.video ? static_cast<uint32_t>(t.width) << 16 : 0);
  Put32(tkhd, t.video ? static_cast<uint32_t>(t.height) << 16 : 0);

  // Times and duration take 64 bits here, which is why this box is wrapped as version 1 below.
  Bytes mdhd;
  Put64(mdhd, 0);
  Put64(mdhd, 0);
  Put32(mdhd, t.timeScale);
  Put64(mdhd, t.totalDuration);
  Put16(mdhd, 0x55C4);  // language "und"
  Put16(mdhd, 0);

  Bytes hdlr;
  Put32(hdlr, 0);
  const char* type = t.video ? "vide" : "soun";
  hdlr.insert(hdlr.end(), type, type + 4);
  for (int i = 0; i < 12; ++i)
    Put8(hdlr, 0);
  const char* name = t.video ? "VideoHandler" : "SoundHandler";
  // The extra byte is the terminating zero of the name.
  hdlr.insert(hdlr.end(), name, name + strlen(name) + 1);

  Bytes mediaHeader;
  if (t.video) {
    Bytes vmhd;
    Put16(vmhd, 0);
    Put16(vmhd, 0);
    Put16(vmhd, 0);
    Put16(vmhd, 0);
    mediaHeader = FullBox("vmhd", 0, 1, vmhd);
  } else {
    Bytes smhd;
    Put16(smhd, 0);
    Put16(smhd, 0);
    mediaHeader = FullBox("smhd", 0, 0, smhd);
  }
  Bytes dref;
  Put32(dref, 1);
  // Flag 1 says that the samples are in this same file, so the box needs no address.
  PutBytes(dref, FullBox("url ", 0, 1, Bytes()));
  Bytes dinf = Box("dinf", FullBox("dref", 0, 0, dref));

  Bytes stsd;
  Put32(stsd, 1);
  PutBytes(stsd, SampleEntry(t));

  Bytes stsz;
  // A common sample size of 0 tells the reader that a table with a size for each sample follows.
  Put32(stsz, 0);
  Put32(stsz, static_cast<uint32_t>(t.sizes.size()));
  for (uint32_t s : t.sizes)
    Put32(stsz, s);

  // One sample per chunk: samples of the two tracks interleave in mdat.
  Bytes stsc;
  // One entry covers the whole track: from chunk 1 on, one sample per chunk, sample description 1.
  // It holds because MP4WriteSample notes an offset for every sample, so offsets and sizes have
  // equal length.
  Put32(stsc, t.sizes.empty() ? 0 : 1);
  if (!t.sizes.empty()) {
    Put32(stsc, 1);
    Put32(stsc, 1);
    Put32(stsc, 1);
  }
  Bytes co64;
  Put32(co64, static_cast<uint32_t>(t.offsets.size()));
  for (uint64_t o : t.offsets)
    Put64(co64, o);

  Bytes stbl = Cat({FullBox("stsd", 0, 0, stsd), Stts(t)});
  // Without an stss box every sample counts as a sync sample, so the table is needed only when
  // some are not: 2 key frames among 30 samples write it, 30 among 30 do not.
  if (t.video && t.syncSamples.size() != t.sizes.size()) {
    Bytes stss;
    Put32(stss, static_cast<uint32_t>(t.syncSamples.size()));
    for (uint32_t s : t.syncSamples)
      Put32(stss, s);
    PutBytes(stbl, FullBox("stss", 0, 0, stss));
  }
  PutBytes(stbl, FullBox("stsc", 0, 0, stsc));
  PutBytes(stbl, FullBox("stsz", 0, 0, stsz));
  PutBytes(stbl, FullBox("co64", 0, 0, co64));

  Bytes minf = Box("minf", Cat({mediaHeader, dinf, Box("stbl", stbl)}));
  Bytes mdia = Box("mdia", Cat({FullBox("mdhd", 1, 0, mdhd),
                                FullBox("hdlr", 0, 0, hdlr), minf}));
  // Flags 7 mark the track as enabled and used in the movie and its preview.
  return Box("trak", Cat({FullBox("tkhd", 0, 7, tkhd), mdia}));
}

// The movie lasts as long as its longest track, compared in the movie's time scale because tracks
// may tick at different rates. The next free track id is one above the highest in use, or 1
// without tracks.
Bytes Moov(const Mp4File& f) {
  uint64_t duration = 0;
  uint32_t next = 1;
  for (const auto& t : f.tracks) {
    uint64_t d = ToMovieTime(t->totalDuration, t->timeScale, f.timeScale);
    if (d > duration)
      duration = d;
    if (t->id >= next)
      next = t->id + 1;
  }
  Bytes mvhd;
  Put64(mvhd, 0);
  Put64(mvhd, 0);
  Put32(mvhd, f.timeScale);
  Put64(mvhd, duration);
  // Playback rate 1.0 in 16.16 fixed point, then volume 1.0 in 8.8.
  Put32(mvhd, 0x00010000);
  Put16(mvhd, 0x0100);
  Put16(mvhd, 0);
  Put32(mvhd, 0);
  Put32(mvhd, 0);
  PutMatrix(mvhd);
  for (int i = 0; i < 6; ++i)
    Put32(mvhd, 0);
  Put32(mvhd, next);
  Bytes moov = FullBox("mvhd", 1, 0, mvhd);
  for (const auto& t : f.tracks)
    PutBytes(moov, Trak(f, *t));
  return Box("moov", moov);
}

// Ids count from 1, which keeps 0 free as MP4_INVALID_TRACK_ID. The file takes ownership of the
// track.
MP4TrackId AddTrack(Mp4File* f, std::unique_ptr<Track> track) {
  track->id = static_cast<uint32_t>(f->tracks.size() + 1);
  MP4TrackId id = track->id;
  f->tracks.push_back(std::move(track));
  return id;
}

std::unique_ptr<Track> VideoTrack(uint32_t timeScale,
                                  MP4Duration sampleDuration,
                                  uint16_t width,
                                  uint16_t height) {
  std::unique_ptr<Track> t(new Track());
  t->video = true;
  t->timeScale = timeScale;
  t->fixedDuration = sampleDuration;
  t->width = width;
  t->height = height;
  return t;
}

// Compares whole contents, so a set repeated with each key frame is stored once. Sets keep the
// order of their first arrival; null or empty ones are ignored.
void AddParameterSet(std::vector<Bytes>& sets, const uint8_t* data,
                     uint16_t length) {
  if (!data || length == 0)
    return;
  Bytes set(data, data + length);
  for (const Bytes& known : sets) {
    if (known == set)
      return;
  }
  sets.push_back(set);
}

}  // namespace

// Returns a handle only once the opening boxes are written; on a failed write it closes the file
// and frees the object itself.
MP4FileHandle MP4Create(const char* fileName, uint32_t) {
  if (!fileName || !*fileName)
    return MP4_INVALID_FILE_HANDLE;
  FILE* file = fopen(fileName, "wb");
  if (!file)
    return MP4_INVALID_FILE_HANDLE;
  Mp4File* f = new Mp4File();
  f->file = file;
  f->name = fileName;
  Bytes head;
  Bytes ftyp;
  ftyp.insert(ftyp.end(), {'i', 's', 'o', 'm'});
  Put32(ftyp, 0x200);
  for (const char* brand : {"isom", "iso2", "avc1", "mp41"})
    ftyp.insert(ftyp.end(), brand, brand + 4);
  head = Box("ftyp", ftyp);
  // The ftyp box is 32 bytes, so mdat starts at 32, its 64-bit size is at 40 and the first sample
  // lands at 48.
  f->mdatStart = head.size();
  // A 64-bit mdat: size 1, then the real size after the type.
  Put32(head, 1);
  head.insert(head.end(), {'m', 'd', 'a', 't'});
  // Holds the place of the size, which is unknown until MP4Close.
  Put64(head, 0);
  if (!f->write(head.data(), head.size())) {
    fclose(file);
    delete f;
    return MP4_INVALID_FILE_HANDLE;
  }
  return f;
}

// The value is read only when MP4Close builds the movie box, so it can be set before or after
// tracks and samples.
bool MP4SetTimeScale(MP4FileHandle file, uint32_t value) {
  if (!file || value == 0)
    return false;
  AsFile(file)->timeScale = value;
  return true;
}

MP4TrackId MP4AddH264VideoTrack(MP4FileHandle file,
                                uint32_t timeScale,
                                MP4Duration sampleDuration,
                                uint16_t width,
                                uint16_t height,
                                uint8_t AVCProfileIndication,
                                uint8_t profile_compat,
                                uint8_t AVCLevelIndication,
                                uint8_t sampleLenFieldSizeMinusOne) {
  if (!file || timeScale == 0)
    return MP4_INVALID_TRACK_ID;
  std::unique_ptr<Track> t =
      VideoTrack(timeScale, sampleDuration, width, height);
  t->profile = AVCProfileIndication;
  t->compat = profile_compat;
  t->level = AVCLevelIndication;
  t->lengthSizeMinusOne = sampleLenFieldSizeMinusOne;
  return AddTrack(AsFile(file), std::move(t));
}

MP4TrackId MP4AddVP8VideoTrack(MP4FileHandle file,
                               uint32_t timeScale,
                               MP4Duration sampleDuration,
                               uint16_t width,
                               uint16_t height) {
  if (!file || timeScale == 0)
    return MP4_INVALID_TRACK_ID;
  std::unique_ptr<Track> t =
      VideoTrack(timeScale, sampleDuration, width, height);
  // Selects the vp08 sample entry and makes the parameter set calls ignore this track.
  t->vp8 = true;
  return AddTrack(AsFile(file), std::move(t));
}

void MP4SetVideoProfileLevel(MP4FileHandle, uint8_t) {
  // Only the initial object descriptor of old players reads it; not written.
}

// Does nothing for an unknown id, an audio track or a VP8 track.
void MP4AddH264SequenceParameterSet(MP4FileHandle file,
                                    MP4TrackId trackId,
                                    const uint8_t* pSequence,
                                    uint16_t sequenceLen) {
  Track* t = file ? AsFile(file)->track(trackId) : nullptr;
  if (t && t->video && !t->vp8)
    AddParameterSet(t->sps, pSequence, sequenceLen);
}

void MP4AddH264PictureParameterSet(MP4FileHandle file,
                                   MP4TrackId trackId,
                                   const uint8_t* pPict,
                                   uint16_t pictLen) {
  Track* t = file ? AsFile(file)->track(trackId) : nullptr;
  if (t && t->video && !t->vp8)
    AddParameterSet(t->pps, pPict, pictLen);
}

MP4TrackId MP4AddAudioTrack(MP4FileHandle file,
                            uint32_t timeScale,
                            MP4Duration sampleDuration,
                            uint8_t audioType) {
  if (!file || timeScale == 0)
    return MP4_INVALID_TRACK_ID;
  std::unique_ptr<Track> t(new Track());
  t->timeScale = timeScale;
  t->fixedDuration = sampleDuration;
  t->audioType = audioType;
  return AddTrack(AsFile(file), std::move(t));
}

void MP4SetAudioProfileLevel(MP4FileHandle, uint8_t) {}

// For audio tracks only, with 1 to 64 bytes; a second call replaces the first configuration.
bool MP4SetTrackESConfiguration(MP4FileHandle file,
                                MP4TrackId trackId,
                                const uint8_t* pConfig,
                                uint32_t configSize) {
  Track* t = file ? AsFile(file)->track(trackId) : nullptr;
  if (!t || t->video || !pConfig || configSize == 0 || configSize > 64)
    return false;
  t->esConfig.assign(pConfig, pConfig + configSize);
  return true;
}

// Stores one sample. The rendering offset is ignored and no composition table is written, so
// samples are shown in the order they are stored.
bool MP4WriteSample(MP4FileHandle file,
                    MP4TrackId trackId,
                    const uint8_t* pBytes,
                    uint32_t numBytes,
                    MP4Duration duration,
                    MP4Duration,
                    bool isSyncSample) {
  Mp4File* f = AsFile(file);
  Track* t = f ? f->track(trackId) : nullptr;
  if (!t || !pBytes || numBytes == 0 || f->failed)
    return false;
  if (duration == MP4_INVALID_DURATION)
    duration = t->fixedDuration == MP4_INVALID_DURATION ? 0 : t->fixedDuration;
  // The duration table has 32-bit entries. Clamping before the sum below keeps totalDuration equal
  // to what the table adds up to.
  if (duration > 0xFFFFFFFFull)
    duration = 0xFFFFFFFFull;
  // Taken before the write, which moves position past the sample.
  uint64_t offset = f->position;
  if (!f->write(pBytes, numBytes))
    return false;
  // Noted only after the bytes are written, so a failed write leaves no entry in the tables.
  t->offsets.push_back(offset);
  t->sizes.push_back(numBytes);
  t->durations.push_back(static_cast<uint32_t>(duration));
  t->totalDuration += duration;
  t->totalBytes += numBytes;
  if (numBytes > t->maxSize)
    t->maxSize = numBytes;
  // The size after the push is the 1-based number of this sample.
  if (isSyncSample)
    t->syncSamples.push_back(static_cast<uint32_t>(t->sizes.size()));
  return true;
}

void MP4Close(MP4FileHandle file, uint32_t) {
  Mp4File* f = AsFile(file);
  if (!f)
    return;
  // Must be taken before the movie box is written, as that moves position too. It includes the
  // 16-byte header, so a file without samples gives 16.
  uint64_t mdatSize = f->position - f->mdatStart;
  Bytes moov = Moov(*f);
  f->write(moov.data(), moov.size());
  Bytes size;
  Put64(size, mdatSize);
  // Skips the 32-bit size and the type, 4 bytes each, to reach the 64-bit size.
  if (fseeko(f->file, static_cast<off_t>(f->mdatStart + 8), SEEK_SET) == 0)
    fwrite(size.data(), 1, size.size(), f->file);
  fclose(f->file);
  delete f;
}

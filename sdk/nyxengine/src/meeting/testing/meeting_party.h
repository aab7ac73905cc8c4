#pragma once

// A participant of a meeting of many engine processes, driven through the
// engine's C functions: the role "meeting-party" of the test program
// (meeting_party.cc), and what the parent reads back from its lines.
//
// The child's environment: NYX_VIRTUAL_AV (its own camera pattern and
// microphone tone, its speaker file), NYX_PARTY_USER (its user id),
// NYX_PARTY_PEOPLE ("u1=7=440,u2=9=1000,..." : every participant's id,
// pattern and tone, its own among them), NYX_PARTY_SPEAKER (the speaker
// file again, read back) and, when set, NYX_PARTY_LOG (where its log is
// written as it quits; no log is kept without it, since a log held in
// memory grows the resident size measured).
// It starts the engine and says "ready". Commands, one a line:
//   join     joins the room, publishes its camera (captured at 640x360)
//            and microphone: "joined <result>", "published <camera>
//            <microphone>". Every camera of another participant that is
//            announced is shown in a render of its own and subscribed to
//            ("subscribe <owner> <result>", then the module's "subscribed
//            <result>").
//   mark     the streams' gaps are measured from now on: "marked".
//   figures  "figures <resident kB> <threads> <descriptors> <CPU ms>"
//            (the CPU time of the process so far).
//   settle <threads> <descriptors>
//            pumps until the counts are at most these (bounded): the
//            engine ends some threads and sockets a moment after a leave;
//            then answers as "figures" does.
//   inventory
//            "inventory <thread names> | <descriptor kinds>" (sorted: the
//            targets of /proc/self/fd without the numbers in brackets of
//            sockets, pipes and anonymous inodes).
//   streams  a "stream <owner> <frames> <gap ms> <WxH> <marked frames>
//            <marked ms> <size changes>" line for each render (frames since
//            its subscription; the longest time without a frame since
//            "mark", the time since the last frame included; the frames
//            and milliseconds since "mark", and how many of those frames
//            came in another size than the frame before), then "streams
//            end".
//   check    a "pattern <owner> <kept> <of its pattern>" line for each
//            render (the frames kept, one a second, read by zbarimg), then
//            "tones <ratio> ..." (the Goertzel power ratio of each
//            participant's tone in the speaker's last 3 s, in the order
//            of NYX_PARTY_PEOPLE), then "check end".
//   leave    leaves the room, ends its C layer and drops the renders:
//            "left". A "join" may follow.
//   quit     ends the engine and the process: "quit".
// Events as they come: "join <result>", "connection <status>",
// "leave-indication <reason> <user>", "user-leave <user>".

#include <stdio.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace rtcimp {
namespace testing {

constexpr char kMeetingPartyRole[] = "meeting-party";

// A participant of the run: its user id, camera pattern and tone.
struct PartyMember {
  std::string user;
  int pattern = 0;
  int tone = 0;
};

// The NYX_PARTY_PEOPLE text of |people|, and back.
inline std::string PeopleText(const std::vector<PartyMember>& people) {
  std::string text;
  for (const PartyMember& p : people) {
    if (!text.empty())
      text += ",";
    text +=
        p.user + "=" + std::to_string(p.pattern) + "=" + std::to_string(p.tone);
  }
  return text;
}
inline std::vector<PartyMember> ParsePeople(const std::string& text) {
  std::vector<PartyMember> people;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    PartyMember p;
    const size_t a = item.find('=');
    const size_t b = item.rfind('=');
    if (a == std::string::npos || b == a)
      continue;
    p.user = item.substr(0, a);
    p.pattern = atoi(item.substr(a + 1, b - a - 1).c_str());
    p.tone = atoi(item.substr(b + 1).c_str());
    people.push_back(p);
  }
  return people;
}

// What a "figures" line says.
struct ProcessFigures {
  long rssKb = -1;
  int threads = -1;
  int fds = -1;
  long cpuMs = -1;
};
inline bool ParseFigures(const std::string& line, ProcessFigures* f) {
  return sscanf(line.c_str(), "figures %ld %d %d %ld", &f->rssKb, &f->threads,
                &f->fds, &f->cpuMs) == 4;
}

// What a "stream" line says.
struct StreamFigures {
  std::string owner;
  int frames = 0;
  long gapMs = 0;
  std::string size;
  // Since "mark": the frames, the milliseconds and the size changes.
  int markedFrames = 0;
  long markedMs = 0;
  int sizeChanges = 0;
  // Frames a second since "mark"; 0 before any time passed.
  double MarkedRate() const {
    return markedMs > 0 ? markedFrames * 1000.0 / markedMs : 0;
  }
};
inline bool ParseStream(const std::string& line, StreamFigures* s) {
  std::istringstream in(line);
  std::string word;
  return static_cast<bool>(in >> word >> s->owner >> s->frames >> s->gapMs >>
                           s->size >> s->markedFrames >> s->markedMs >>
                           s->sizeChanges) &&
         word == "stream";
}

}  // namespace testing
}  // namespace rtcimp

// The recording converter the client starts, detached, for the recordings
// of a folder:
//
//   KvfRecorder --cmd=t2m --progress-only=true|false --addTimeStamp=true|false
//               --multiKvf=A.kvf&B.kvf... --mp4=FOLDER/
//
// Each listed recording is converted through the recording library into
// FOLDER/<name>.mp4 (with --addTimeStamp=true, <name>_<start time as
// yyyyMMdd_HHmmss>.mp4, the recording's local start time), and its file
// name is appended as a line to FOLDER/trans.txt once its MP4 is whole;
// a failed one leaves no MP4 and is not listed, so that the next start
// tries it again. Progress goes to the standard output as "NAME: N%" lines
// and "NAME: done" or "NAME: failed"; with --progress-only=false the
// library's warnings go to the standard error as well.
//
// Exit status: 0 when every recording was converted, 1 when one failed, 2
// for arguments it does not take (unknown or repeated options, another
// command, a value other than true or false, no list or no folder).

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "mediacrate/kvf.h"

namespace {

const char* const kOptions[] = {"--cmd", "--progress-only", "--addTimeStamp", "--multiKvf",
                                "--mp4"};

int usage(const char* why) {
  fprintf(stderr,
          "KvfRecorder: %s\nusage: KvfRecorder --cmd=t2m --progress-only=true|false "
          "--addTimeStamp=true|false --multiKvf=A.kvf&B.kvf --mp4=FOLDER/\n",
          why);
  return 2;
}

bool isKnown(const std::string& name) {
  for (const char* option : kOptions) {
    if (name == option)
      return true;
  }
  return false;
}

bool readFlag(const std::string& text, bool* value) {
  if (text != "true" && text != "false")
    return false;
  *value = text == "true";
  return true;
}

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find('&', start), list.size());
    if (end > start)
      parts.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "_yyyyMMdd_HHmmss" of the recording's start in local time; empty when
// the recording cannot be read.
std::string startStamp(const std::string& kvf) {
  IKvfReader* reader = IKvfReader::open(kvf);
  if (!reader)
    return std::string();
  const time_t seconds = time_t(reader->startTimeMs() / 1000);
  IKvfReader::destroy(reader);
  struct tm local;
  char text[32];
  if (!localtime_r(&seconds, &local) ||
      strftime(text, sizeof(text), "_%Y%m%d_%H%M%S", &local) == 0)
    return std::string();
  return text;
}

bool appendLine(const std::string& path, const std::string& line) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  const std::string text = line + "\n";
  // One write: two converters of one folder append whole lines.
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return ok;
}

bool convert(const std::string& kvf, const std::string& mp4) {
  const std::string name = baseName(kvf);
  IKvf2Player* player = IKvf2Player::create(kvf, false);
  if (!player)
    return false;
  if (player->setDestFile(mp4) != 0) {
    IKvfTransfer::destroy(player);
    return false;
  }
  int shown = -1;
  player->start(
      [&name, &shown](int percent) {
        if (percent / 10 != shown / 10) {
          printf("%s: %d%%\n", name.c_str(), percent);
          fflush(stdout);
        }
        shown = percent;
      },
      200);
  while (player->state() == IKvfTransfer::kRunning)
    usleep(20000);
  player->stop();
  const bool ok = player->state() == IKvfTransfer::kDone;
  IKvfTransfer::destroy(player);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> values;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (equals == std::string::npos || !isKnown(name))
      return usage(("unknown option " + arg).c_str());
    if (values.count(name))
      return usage(("repeated option " + name).c_str());
    values[name] = arg.substr(equals + 1);
  }
  bool progressOnly = true;
  bool addTimeStamp = false;
  if (values["--cmd"] != "t2m")
    return usage("--cmd=t2m is the one command");
  if (values.count("--progress-only") && !readFlag(values["--progress-only"], &progressOnly))
    return usage("--progress-only takes true or false");
  if (values.count("--addTimeStamp") && !readFlag(values["--addTimeStamp"], &addTimeStamp))
    return usage("--addTimeStamp takes true or false");
  const std::vector<std::string> recordings = split(values["--multiKvf"]);
  std::string folder = values["--mp4"];
  if (recordings.empty())
    return usage("--multiKvf names no recording");
  if (folder.empty())
    return usage("--mp4 names no folder");
  if (folder.back() != '/')
    folder += '/';

  vexo::setLogParams(progressOnly ? "none" : "warning", [](const std::string& line) {
    fprintf(stderr, "%s\n", line.c_str());
  });
  int failed = 0;
  for (const std::string& kvf : recordings) {
    const std::string name = baseName(kvf);
    std::string stem = name;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".kvf") == 0)
      stem.resize(stem.size() - 4);
    const std::string mp4 = folder + stem + (addTimeStamp ? startStamp(kvf) : "") + ".mp4";
    const bool ok = convert(kvf, mp4) && appendLine(folder + "trans.txt", name);
    if (!ok) {
      unlink(mp4.c_str());
      ++failed;
    }
    printf("%s: %s\n", name.c_str(), ok ? "done" : "failed");
    fflush(stdout);
  }
  return failed ? 1 : 0;
}

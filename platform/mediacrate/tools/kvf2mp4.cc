// kvf2mp4 IN.kvf OUT.mp4: converts a finished recording through the
// library's reader and transfer; prints the progress and the records the
// reader had to drop. Exit status 0 when the MP4 was written whole.

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "mediacrate/kvf.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s IN.kvf OUT.mp4\n", argv[0]);
    return 2;
  }
  vexo::setLogParams("warning", [](const std::string& line) {
    fprintf(stderr, "%s\n", line.c_str());
  });
  IKvf2Player* player = IKvf2Player::create(argv[1], false);
  if (!player)
    return 1;
  if (player->setDestFile(argv[2]) != 0) {
    IKvfTransfer::destroy(player);
    return 1;
  }
  int last = -1;
  player->start(
      [&last](int percent) {
        if (percent / 10 != last / 10)
          fprintf(stderr, "%d%%\n", percent);
        last = percent;
      },
      200);
  while (player->state() == IKvfTransfer::kRunning)
    usleep(20000);
  player->stop();
  const bool ok = player->state() == IKvfTransfer::kDone;
  IKvfTransfer::destroy(player);
  return ok ? 0 : 1;
}

// The lobby's join on the real programs: a signed-in Corvala under Xvfb
// joins the demo meeting by its number, from the click on the join page's
// join button to the first frame of the meeting's headless participant on
// the screen, against the engine alone doing the same through its C
// library in the same run (join, subscribe, the first frame drawn in a
// render on a window of the same display; its init, which the client does
// at sign-in, is timed apart); and Corvala's start-up to its login window
// mapped. The run (services on 127.0.0.1, the
// participant, the client, the readers) is testing/lobby_join_bench.py;
// this program starts it and is also its reference:
//
//   lobby_join_benchmark [REPETITIONS]        the run; prints the medians
//   lobby_join_benchmark --reference SERVICE_URL ROOM USER PUBLISHER
//       inits the engine, joins ROOM as USER, opens its microphone and
//       publishes its camera, shows PUBLISHER's camera in a render on a
//       window of $DISPLAY and prints
//       "reference INIT JOIN SUBSCRIBE FRAME" (ms since the init call,
//       each step's end), or "reference-failed STEP RESULT".

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <type_traits>
#include <vector>

#include "nyx/nyx_capi_all.h"

namespace {

double nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The C library's entries the reference calls, taken from the library the
// headless participants load.
struct CApi {
  int (*pump)(int);
  int (*initWithToken)(const NYXEngineCallback*, const char*, const char*);
  int (*uninit)();
  int (*roomInit)(const char*, const NYXRoomCallback*, NYXHandle*);
  int (*roomJoin)(NYXHandle, const NYXUser*, const char*,
                  NYXJoinResultCallback);
  int (*roomLeave)(NYXHandle, int);
  int (*roomUninit)(NYXHandle);
  int (*videoInit)(NYXHandle, const NYXVideoCallback*, NYXHandle*);
  int (*audioInit)(NYXHandle, const NYXAudioCallback*, NYXHandle*);
  int (*openMicrophone)(NYXHandle);
  int (*publishCamera)(NYXHandle);
  int (*publishedCount)(NYXHandle);
  int (*publishedCamera)(NYXHandle, unsigned int, NYXCamera*);
  int (*subscribe)(NYXHandle, const char*);
  int (*attach)(NYXHandle, const char*, NYXHandle);
  int (*detach)(NYXHandle, NYXHandle);
  int (*renderCreate)(NYXHandle*, void*, int, int);
  int (*renderDestroy)(NYXHandle);
  int (*firstFrame)(NYXHandle, NYXFirstFrameCallback);

  bool load(const char* path) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
      return false;
    bool ok = true;
    auto take = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
          dlsym(lib, name));
      ok = ok && fn;
    };
    take(pump, "nyx_hostloop_pump");
    take(initWithToken, "nyx_engine_initWithToken");
    take(uninit, "nyx_engine_uninit");
    take(roomInit, "nyx_room_init");
    take(roomJoin, "nyx_room_join");
    take(roomLeave, "nyx_room_leave");
    take(roomUninit, "nyx_room_uninit");
    take(videoInit, "nyx_video_init");
    take(audioInit, "nyx_audio_init");
    take(openMicrophone, "nyx_audio_openMicrophone");
    take(publishCamera, "nyx_video_publishLocalCamera");
    take(publishedCount, "nyx_video_getPublishedCameraCount");
    take(publishedCamera, "nyx_video_getPublishedCamera");
    take(subscribe, "nyx_video_subscribe");
    take(attach, "nyx_video_attachRender");
    take(detach, "nyx_video_detachRender");
    take(renderCreate, "nyx_render_create");
    take(renderDestroy, "nyx_render_destory");
    take(firstFrame, "nyx_render_setFirstFrameListener");
    return ok;
  }
};

CApi api;
int g_init = -1;
int g_join = -1;
double g_frame = 0;

void onInit(int result) { g_init = result; }
void onJoined(const char*, int result) { g_join = result; }
void onFirstFrame(NYXHandle) { g_frame = nowMs(); }

// Pumps the host loop in short steps until |done| or |ms| passed.
template <typename Done>
bool pumpUntil(Done done, double ms) {
  const double end = nowMs() + ms;
  while (!done() && nowMs() < end)
    api.pump(2);
  return done();
}

// The published camera of |user| ("user" or "user_..."), or "".
std::string cameraOf(NYXHandle video, const char* user) {
  const size_t n = strlen(user);
  const int count = api.publishedCount(video);
  for (int i = 0; i < count; ++i) {
    NYXCamera camera;
    NYXCameraInit(&camera);
    if (api.publishedCamera(video, static_cast<unsigned>(i), &camera) != 0)
      continue;
    const char* id = camera.device.device.id;
    if (strncmp(id, user, n) == 0 && (id[n] == '\0' || id[n] == '_'))
      return id;
  }
  return std::string();
}

int failed(const char* step, int result) {
  printf("reference-failed %s %d\n", step, result);
  fflush(stdout);
  return 1;
}

int reference(const char* library, char** argv) {
  const char* url = argv[0];
  const char* room_id = argv[1];
  const char* user_id = argv[2];
  const char* publisher = argv[3];
  if (!api.load(library))
    return failed("load", 0);
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return failed("display", 0);
  const Window window = XCreateSimpleWindow(
      display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);

  const double start = nowMs();
  NYXEngineCallback engine;
  memset(&engine, 0, sizeof(engine));
  engine.onInitResult = onInit;
  int rv = api.initWithToken(&engine, url, "reference-token");
  if (rv != 0 || !pumpUntil([] { return g_init >= 0; }, 20000) || g_init)
    return failed("init", rv ? rv : g_init);
  const double inited = nowMs() - start;

  NYXHandle room = nullptr, video = nullptr, audio = nullptr,
            render = nullptr;
  if (api.roomInit(room_id, nullptr, &room) != 0)
    return failed("room", 0);
  NYXUser user;
  memset(&user, 0, sizeof(user));
  snprintf(user.userId, sizeof(user.userId), "%s", user_id);
  snprintf(user.userName, sizeof(user.userName), "%s", user_id);
  rv = api.roomJoin(room, &user, nullptr, onJoined);
  if (rv != 0 || !pumpUntil([] { return g_join >= 0; }, 20000) || g_join)
    return failed("join", rv ? rv : g_join);
  const double joined = nowMs() - start;

  // As the client's join does: the own microphone and camera (the
  // process's virtual ones) go out too.
  if (api.videoInit(room, nullptr, &video) != 0 ||
      api.audioInit(room, nullptr, &audio) != 0)
    return failed("video", 0);
  api.openMicrophone(audio);
  api.publishCamera(video);
  if ((rv = api.renderCreate(&render, reinterpret_cast<void*>(
                                 static_cast<uintptr_t>(window)), 0, 0)))
    return failed("render", rv);
  api.firstFrame(render, onFirstFrame);
  std::string camera;
  if (!pumpUntil([&] { return !(camera = cameraOf(video, publisher)).empty(); },
                 20000))
    return failed("camera", 0);
  if ((rv = api.subscribe(video, camera.c_str())) ||
      (rv = api.attach(video, camera.c_str(), render)))
    return failed("subscribe", rv);
  const double subscribed = nowMs() - start;
  if (!pumpUntil([] { return g_frame > 0; }, 20000))
    return failed("frame", 0);
  printf("reference %.1f %.1f %.1f %.1f\n", inited, joined, subscribed,
         g_frame - start);
  fflush(stdout);

  api.detach(video, render);
  api.renderDestroy(render);
  api.roomLeave(room, 0);
  pumpUntil([] { return false; }, 200);
  api.roomUninit(room);
  api.uninit();
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 6 && strcmp(argv[1], "--reference") == 0)
    return reference(NYX_ENGINE_C_LIBRARY, argv + 2);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0)
    return 1;
  self[n] = '\0';
  std::vector<std::string> args = {
      "/usr/bin/python3", NYX_LOBBY_JOIN_BENCH,
      NYX_CLIENT_PROGRAM_FOLDER, NYX_ENGINE_C_LIBRARY, NYX_MEDIA_SERVER,
      NYX_SOURCE_FIXTURES, NYX_PDU_DIR, self,
      argc > 1 ? argv[1] : "7"};
  std::vector<char*> raw;
  for (auto& a : args)
    raw.push_back(&a[0]);
  raw.push_back(nullptr);
  execv(raw[0], raw.data());
  perror("execv /usr/bin/python3");
  return 1;
}

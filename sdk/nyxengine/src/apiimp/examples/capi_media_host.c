/* A C host that brings media into a room or takes them out of it.
 *
 *   capi_media_host import SERVER_URL ROOM_ID USER_ID CLIP.h264 TONE.aac
 *   capi_media_host record SERVER_URL ROOM_ID USER_ID OUT_PREFIX SECONDS
 *
 * "import" inits the engine for importer use, joins the room through an
 * importer, then enables sound and pictures and feeds the clip's access
 * units (each begins with an access unit delimiter) at 15 a second and
 * the ADTS frames of the AAC file (44.1 kHz stereo) at their pace, looping
 * both, until a line or the end of its input arrives; it prints "joined
 * <result>", "feeding <picture> <sound>" (the answers to the first of
 * each) and, at the end, "fed <pictures> <sounds> <refused>" (refused:
 * 1008, the capturer missing).
 *
 * "record" inits the engine with the same keys, joins the room, makes a
 * stream-out recorder of all sound (and of the camera named by the
 * environment's NYX_RECORD_VIDEO, when set, or of the camera it shows) and
 * writes the frames it is handed to OUT_PREFIX.h264 and OUT_PREFIX.pcm until SECONDS of sound
 * arrived (or three times as long passed); it prints "recording <create>
 * <audio> <video>" and "recorded <video frames> <key frames> <audio bytes>
 * <sample rate> <channels> <bad id>". Both exit 0 when every step went as
 * expected. */
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "nyx/nyx_capi_all.h"

#define CHECK(what, call)                              \
  do {                                                 \
    const int rv_ = (call);                            \
    if (rv_ != 0) {                                    \
      printf("%s failed: %d\n", what, rv_);            \
      fflush(stdout);                                  \
      return 1;                                        \
    }                                                  \
  } while (0)

static int g_init_result = -1;
static int g_join_result = -1;

static void on_init(int result) { g_init_result = result; }
static void on_joined(const char* roomId, int result) {
  (void)roomId;
  g_join_result = result;
}

static void pump_until(const int* value, int ms) {
  int i;
  for (i = 0; i < ms / 10 && *value < 0; ++i)
    nyx_hostloop_pump(10);
}

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static unsigned char* read_file(const char* path, size_t* size) {
  FILE* f = fopen(path, "rb");
  unsigned char* data;
  long n;
  if (!f)
    return NULL;
  fseek(f, 0, SEEK_END);
  n = ftell(f);
  fseek(f, 0, SEEK_SET);
  data = (unsigned char*)malloc(n > 0 ? (size_t)n : 1);
  *size = fread(data, 1, (size_t)n, f);
  fclose(f);
  return data;
}

/* Offsets of the pieces of |data|: access units (at each delimiter's start
 * code) or ADTS frames (by their length field). */
static size_t split(const unsigned char* data, size_t size, int adts,
                    size_t* starts, size_t max) {
  size_t n = 0, i = 0;
  if (adts) {
    while (i + 7 <= size && n < max && data[i] == 0xff &&
           (data[i + 1] & 0xf0) == 0xf0) {
      const size_t length = ((size_t)(data[i + 3] & 3) << 11) |
                            ((size_t)data[i + 4] << 3) | (data[i + 5] >> 5);
      if (length < 7 || i + length > size)
        break;
      starts[n++] = i;
      i += length;
    }
  } else {
    for (i = 0; i + 4 < size && n < max; ++i) {
      if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 &&
          data[i + 3] == 1 && (data[i + 4] & 0x1f) == 9)
        starts[n++] = i;
    }
  }
  if (n < max)
    starts[n] = adts ? i : size;
  return n;
}

static int run_import(char** argv) {
  static size_t units[4096], frames[8192];
  size_t clipSize = 0, aacSize = 0, nUnits, nFrames;
  unsigned char* clip = read_file(argv[5], &clipSize);
  unsigned char* aac = read_file(argv[6], &aacSize);
  NYXHandle importer = NULL;
  unsigned long pictures = 0, sounds = 0, refused = 0;
  double start;
  int firstPicture, firstSound, rv = 1;
  if (!clip || !aac)
    return 1;
  nUnits = split(clip, clipSize, 0, units, 4095);
  nFrames = split(aac, aacSize, 1, frames, 8191);
  printf("clip %lu units, tone %lu frames\n", (unsigned long)nUnits,
         (unsigned long)nFrames);
  if (nUnits == 0 || nFrames == 0)
    goto done;
  if (nyx_avimporter_initEngine(on_init, argv[2], "c-media-key",
                                "c-media-secret") != 0)
    goto done;
  pump_until(&g_init_result, 10000);
  printf("init %d\n", g_init_result);
  if (g_init_result != 0)
    goto uninit;
  if (nyx_avimporter_init(argv[3], NULL, &importer) != 0 ||
      nyx_avimporter_join(importer, argv[4], argv[4], on_joined) != 0)
    goto uninit;
  pump_until(&g_join_result, 20000);
  printf("joined %d\n", g_join_result);
  fflush(stdout);
  if (g_join_result != 0 || nyx_avimporter_enableAudio(importer, 1) != 0 ||
      nyx_avimporter_enableVideo(importer, 1) != 0)
    goto uninit;
  start = now_ms();
  firstPicture = nyx_avimporter_video_input264Frame(
      importer, 0, 320, 240, clip + units[0],
      (unsigned int)(units[1] - units[0]));
  firstSound = nyx_avimporter_audio_inputAACFrame(
      importer, 0, 44100, 2, aac + frames[0],
      (unsigned int)(frames[1] - frames[0]), 2048);
  printf("feeding %d %d\n", firstPicture, firstSound);
  fflush(stdout);
  pictures = sounds = 1;
  for (;;) {
    struct pollfd in = {0, POLLIN, 0};
    const double elapsed = now_ms() - start;
    nyx_hostloop_pump(0);
    while (pictures * 1000.0 / 15 <= elapsed) {
      const size_t u = pictures % nUnits;
      if (nyx_avimporter_video_input264Frame(
              importer, 0, 320, 240, clip + units[u],
              (unsigned int)(units[u + 1] - units[u])) == 1008)
        ++refused;
      ++pictures;
    }
    while (sounds * 1024 * 1000.0 / 44100 <= elapsed) {
      const size_t f = sounds % nFrames;
      if (nyx_avimporter_audio_inputAACFrame(
              importer, 0, 44100, 2, aac + frames[f],
              (unsigned int)(frames[f + 1] - frames[f]), 2048) == 1008)
        ++refused;
      ++sounds;
    }
    if (poll(&in, 1, 5) > 0)
      break;
  }
  printf("fed %lu %lu %lu\n", pictures, sounds, refused);
  rv = refused == 0 ? 0 : 1;
uninit:
  if (importer)
    nyx_avimporter_uninit(importer);
  nyx_avimporter_uninitEngine();
done:
  free(clip);
  free(aac);
  fflush(stdout);
  return rv;
}

/* The recorder's frames come on its media threads. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static FILE* g_video;
static FILE* g_audio;
static char g_recorder[64];
static long g_videoFrames, g_keyFrames, g_audioBytes;
static int g_rate, g_channels, g_badId;

static void on_video(const char* id, long long timestamp, int width,
                     int height, bool keyFrame, const unsigned char* data,
                     int length) {
  (void)timestamp;
  (void)width;
  (void)height;
  pthread_mutex_lock(&g_lock);
  g_badId |= strcmp(id, g_recorder) != 0;
  fwrite(data, 1, (size_t)length, g_video);
  ++g_videoFrames;
  g_keyFrames += keyFrame ? 1 : 0;
  pthread_mutex_unlock(&g_lock);
}

static void on_audio(const char* id, long long timestamp, int sampleRate,
                     int channels, const short* data, int length) {
  (void)timestamp;
  pthread_mutex_lock(&g_lock);
  g_badId |= strcmp(id, g_recorder) != 0;
  fwrite(data, 1, (size_t)length, g_audio);
  g_audioBytes += length;
  g_rate = sampleRate;
  g_channels = channels;
  pthread_mutex_unlock(&g_lock);
}

static long audio_bytes(void) {
  long n;
  pthread_mutex_lock(&g_lock);
  n = g_audioBytes;
  pthread_mutex_unlock(&g_lock);
  return n;
}

/* With NYX_RECORD_VIEW set, "record" also shows the first camera of
 * NYX_RECORD_VIEW_USER in a render on a window of its own on $DISPLAY and
 * at the end saves the render's last frame to the file NYX_RECORD_VIEW. */
typedef struct View {
  Display* display;
  Window window;
  NYXHandle video;
  NYXHandle render;
  int attached;
  char camera[256];
} View;

static int start_view(NYXHandle room, View* view) {
  memset(view, 0, sizeof(*view));
  view->display = XOpenDisplay(NULL);
  if (!view->display)
    return 1;
  view->window = XCreateSimpleWindow(view->display,
                                     DefaultRootWindow(view->display), 0, 0,
                                     320, 240, 0, 0, 0);
  XMapWindow(view->display, view->window);
  XSync(view->display, False);
  if (nyx_video_init(room, NULL, &view->video) != 0 ||
      nyx_render_create(&view->render, (void*)(uintptr_t)view->window, 0,
                        0) != 0 ||
      nyx_render_enableCapture(view->render, 1) != 0)
    return 1;
  return 0;
}

/* Attaches the camera of |user| once it is published. */
static void attach_view(View* view, const char* user) {
  NYXCamera camera;
  const size_t n = strlen(user);
  int count, i;
  if (view->attached)
    return;
  count = nyx_video_getPublishedCameraCount(view->video);
  for (i = 0; i < count; ++i) {
    const char* id = camera.device.device.id;
    if (nyx_video_getPublishedCamera(view->video, (unsigned int)i, &camera) ||
        strncmp(id, user, n) != 0 || (id[n] != '\0' && id[n] != '_'))
      continue;
    printf("view %s: subscribe %d attach %d\n", id,
           nyx_video_subscribe(view->video, id),
           nyx_video_attachRender(view->video, id, view->render));
    fflush(stdout);
    snprintf(view->camera, sizeof(view->camera), "%s", id);
    view->attached = 1;
    return;
  }
}

static int end_view(View* view, const char* path) {
  int captured = -1;
  if (view->render) {
    captured = nyx_render_captureImage(view->render, path, 90);
    nyx_video_detachRender(view->video, view->render);
    nyx_render_destory(view->render);
  }
  if (view->display) {
    XDestroyWindow(view->display, view->window);
    XCloseDisplay(view->display);
  }
  printf("captured %d\n", captured);
  return captured;
}

static int run_record(char** argv) {
  NYXEngineCallback engine;
  NYXLocalRecordCallback sink = {on_video, on_audio};
  NYXHandle room = NULL, record = NULL;
  NYXUser user;
  char path[512];
  const char* camera = getenv("NYX_RECORD_VIDEO");
  const char* viewPath = getenv("NYX_RECORD_VIEW");
  const char* viewUser = getenv("NYX_RECORD_VIEW_USER");
  View view;
  const double seconds = atof(argv[6]);
  int size = sizeof(g_recorder) - 1, made, audio, video = -1, rv = 1;
  double start;
  snprintf(path, sizeof(path), "%s.h264", argv[5]);
  g_video = fopen(path, "wb");
  snprintf(path, sizeof(path), "%s.pcm", argv[5]);
  g_audio = fopen(path, "wb");
  if (!g_video || !g_audio)
    return 1;
  memset(&engine, 0, sizeof(engine));
  engine.onInitResult = on_init;
  CHECK("init", nyx_engine_init(&engine, argv[2], "c-media-key",
                                "c-media-secret"));
  pump_until(&g_init_result, 10000);
  printf("init %d\n", g_init_result);
  if (g_init_result != 0)
    goto uninit;
  if (nyx_room_init(argv[3], NULL, &room) != 0)
    goto uninit;
  memset(&user, 0, sizeof(user));
  strncpy(user.userId, argv[4], sizeof(user.userId) - 1);
  strncpy(user.userName, argv[4], sizeof(user.userName) - 1);
  if (nyx_room_join(room, &user, NULL, on_joined) != 0)
    goto uninit;
  pump_until(&g_join_result, 20000);
  printf("joined %d\n", g_join_result);
  fflush(stdout);
  if (g_join_result != 0)
    goto leave;
  if (nyx_localrecord_init(room, &record) != 0)
    goto leave;
  made = nyx_localrecord_createRecorderWithStreamOut(record, &sink,
                                                     g_recorder, &size, true);
  audio = nyx_localrecord_selectAllAudio4Recorder(record, g_recorder);
  if (camera)
    video = nyx_localrecord_selectVideo4Recorder(record, g_recorder, camera);
  printf("recording %d %d %d\n", made, audio, video);
  fflush(stdout);
  if (viewPath && start_view(room, &view) != 0) {
    printf("no view\n");
    end_view(&view, viewPath);
    viewPath = NULL;
    made = -1;
  }
  start = now_ms();
  while (audio_bytes() < (long)(seconds * 32000) &&
         now_ms() - start < seconds * 3000) {
    nyx_hostloop_pump(10);
    if (viewPath && !view.attached) {
      attach_view(&view, viewUser ? viewUser : "");
      /* The shown camera is recorded too. */
      if (view.attached && !camera) {
        video = nyx_localrecord_selectVideo4Recorder(record, g_recorder,
                                                     view.camera);
        printf("recording video %d\n", video);
        fflush(stdout);
      }
    }
  }
  if (viewPath && (!view.attached || end_view(&view, viewPath) != 0))
    made = -1;
  nyx_localrecord_stopRecorder(record, g_recorder);
  nyx_localrecord_uninit(record);
  pthread_mutex_lock(&g_lock);
  printf("recorded %ld %ld %ld %d %d %d\n", g_videoFrames, g_keyFrames,
         g_audioBytes, g_rate, g_channels, g_badId);
  rv = made == 0 && audio == 0 && g_audioBytes > 0 && !g_badId ? 0 : 1;
  pthread_mutex_unlock(&g_lock);
leave:
  nyx_room_leave(room, 0);
  nyx_room_uninit(room);
uninit:
  nyx_engine_uninit();
  fclose(g_video);
  fclose(g_audio);
  fflush(stdout);
  return rv;
}

int main(int argc, char** argv) {
  if (argc == 7 && strcmp(argv[1], "import") == 0)
    return run_import(argv);
  if (argc == 7 && strcmp(argv[1], "record") == 0)
    return run_record(argv);
  fprintf(stderr,
          "usage: capi_media_host import URL ROOM USER CLIP.h264 TONE.aac\n"
          "       capi_media_host record URL ROOM USER OUT_PREFIX SECONDS\n");
  return 2;
}

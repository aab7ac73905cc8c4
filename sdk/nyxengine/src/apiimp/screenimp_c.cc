// The screen module's C functions and the adapter of its listener.

#define NYX_CAPI_SOURCE "../../src/apiimp/screenimp_c.cc"

#include "nyx/nyx_capi_screen.h"

#include <string.h>

#include <string>
#include <vector>

#include "nyx/nyx_room.h"
#include "nyx/nyx_screen.h"
#include "src/apiimp/capi_frame.h"
#include "src/apiimp/capi_records.h"
#include "src/apiimp/capi_renders.h"

namespace rtcimp {

using vexo::nyx::IMScreen;
using vexo::nyx::ScreenWindow;

class ScreenListener : public IMScreen::IListener,
                       public CapiAdapter<NYXScreenCallback> {
 public:
  ScreenListener(const NYXScreenCallback* table, IMScreen* screen)
      : CapiAdapter<NYXScreenCallback>(table, screen) {}
  ~ScreenListener() override {}

  void onScreenStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& screenId) override {
    if (table_.onScreenStatusNotify)
      table_.onScreenStatusNotify(handle_, static_cast<int>(status),
                                  screenId.c_str());
  }
  void onScreenDataNotify(int level,
                          const std::string& description,
                          const std::string& screenId) override {
    if (table_.onScreenDataNotify)
      table_.onScreenDataNotify(handle_, level, description.c_str(),
                                screenId.c_str());
  }
  void onPublishScreenNotify(const ScreenWindow& screen) override {
    deliver(table_.onPublishScreenNotify, screen);
  }
  void onUnpublishScreenNotify(const ScreenWindow& screen) override {
    deliver(table_.onUnpublishScreenNotify, screen);
  }
  void onSubscribeResult(int result, const std::string& screenId) override {
    if (table_.onSubscribeResult)
      table_.onSubscribeResult(handle_, result, screenId.c_str());
  }
  void onUnsubscribeResult(int result, const std::string& screenId) override {
    if (table_.onUnsubscribeResult)
      table_.onUnsubscribeResult(handle_, result, screenId.c_str());
  }
  void onPublishScreenResult(int result,
                             const std::string& screenId) override {
    if (table_.onPublishScreenResult)
      table_.onPublishScreenResult(handle_, result, screenId.c_str());
  }
  void onUnpublishScreenResult(int result,
                               const std::string& screenId) override {
    if (table_.onUnpublishScreenResult)
      table_.onUnpublishScreenResult(handle_, result, screenId.c_str());
  }

  // The lists as the last count call of each found them.
  std::vector<ScreenWindow> published;
  std::vector<ScreenWindow> subscribed;
  std::vector<ScreenWindow> windows;

 private:
  void deliver(void (*entry)(NYXHandle, const NYXScreenWindow*),
               const ScreenWindow& screen) {
    if (!entry)
      return;
    NYXScreenWindow record;
    NYXScreenWindowInit(&record);
    ScreenCpp2C(screen, record);
    entry(handle_, &record);
  }
};

namespace {

AdapterRegistry<ScreenListener>& Screens() {
  static AdapterRegistry<ScreenListener>* registry =
      new AdapterRegistry<ScreenListener>;
  return *registry;
}

IMScreen* ScreenOf(NYXHandle screen) {
  return static_cast<IMScreen*>(screen);
}

vexo::nyx::IVideoRender* RenderOf(NYXHandle render) {
  return static_cast<vexo::nyx::IVideoRender*>(render);
}

using Snapshot = std::vector<ScreenWindow> ScreenListener::*;
using Lister = int (IMScreen::*)(std::vector<ScreenWindow>&);

int Refresh(NYXHandle screen, Snapshot snapshot, Lister list) {
  ScreenListener* adapter = Screens().find(screen);
  if (!adapter)
    return 0;
  std::vector<ScreenWindow>& held = adapter->*snapshot;
  held.clear();
  (ScreenOf(screen)->*list)(held);
  return static_cast<int>(held.size());
}

int OneOf(NYXHandle screen,
          Snapshot snapshot,
          unsigned int index,
          NYXScreenWindow* record) {
  ScreenListener* adapter = Screens().find(screen);
  if (!adapter || index >= (adapter->*snapshot).size())
    return kCapiIllegalArgument;
  const ScreenWindow copy = (adapter->*snapshot)[index];
  ScreenCpp2C(copy, *record);
  return kCapiOk;
}

int AllOf(NYXHandle screen,
          Snapshot snapshot,
          unsigned int* count,
          NYXScreenWindow* items) {
  ScreenListener* adapter = Screens().find(screen);
  if (!adapter)
    return kCapiIllegalArgument;
  return CopyArrayOut(adapter->*snapshot, count, items, ScreenCpp2C);
}

// The end of the screen family's C layer, when its room ends.
void EndRoomScreen(NYXHandle room) {
  if (!room)
    return;
  IMScreen* screen = IMScreen::getScreen(static_cast<vexo::nyx::IRoom*>(room));
  if (screen)
    nyx_screen_uninit(screen);
}

}  // namespace

NYX_CAPI_ROOM_MODULE_ENDER(5, EndRoomScreen);

}  // namespace rtcimp

extern "C" {

int nyx_screen_init(NYXHandle room,
                    const NYXScreenCallback* cb,
                    NYXHandle* screen) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(screen);
  vexo::nyx::IMScreen* module =
      vexo::nyx::IMScreen::getScreen(static_cast<vexo::nyx::IRoom*>(room));
  NYX_CAPI_CHECK_HANDLE(module);
  return rtcimp::InitModuleAdapter(rtcimp::Screens(), module, cb, screen);
}

int nyx_screen_uninit(NYXHandle screen) {
  NYX_CAPI_CHECK_HANDLE(screen);
  return rtcimp::UninitModuleAdapter(rtcimp::Screens(),
                                     rtcimp::ScreenOf(screen));
}

int nyx_screen_publishScreen(NYXHandle screen,
                             const NYXScreenWindow* screenWindow) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenWindow);
  vexo::nyx::ScreenWindow engineScreen;
  rtcimp::ScreenC2Cpp(*screenWindow, engineScreen);
  return rtcimp::ScreenOf(screen)->publishScreen(engineScreen);
}

int nyx_screen_unpublishScreen(NYXHandle screen) {
  NYX_CAPI_CHECK_HANDLE(screen);
  return rtcimp::ScreenOf(screen)->unpublishScreen();
}

int nyx_screen_swithToScreen(NYXHandle screen, const char* screenId) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenId);
  return rtcimp::ScreenOf(screen)->swithToScreen(screenId);
}

int nyx_screen_updateScreenData(NYXHandle screen,
                                const char* screenId,
                                int level,
                                const char* description) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenId);
  NYX_CAPI_CHECK_POINT(description);
  return rtcimp::ScreenOf(screen)->updateScreenData(screenId, level,
                                                    description);
}

int nyx_screen_subscribe(NYXHandle screen, const char* screenId) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenId);
  return rtcimp::ScreenOf(screen)->subscribe(std::string(screenId));
}

int nyx_screen_unsubscribe(NYXHandle screen, const char* screenId) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenId);
  return rtcimp::ScreenOf(screen)->unsubscribe(screenId);
}

int nyx_screen_getPublishedScreenCount(NYXHandle screen) {
  NYX_CAPI_CHECK_HANDLE_VALUE(screen, 0);
  return rtcimp::Refresh(screen, &rtcimp::ScreenListener::published,
                         &vexo::nyx::IMScreen::getPublishedScreens);
}

int nyx_screen_getPublishedScreen(NYXHandle screen,
                                  unsigned int index,
                                  NYXScreenWindow* screenWindow) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenWindow);
  return rtcimp::OneOf(screen, &rtcimp::ScreenListener::published, index,
                       screenWindow);
}

int nyx_screen_getPublishedScreens(NYXHandle screen,
                                   unsigned int* count,
                                   NYXScreenWindow** items) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(items);
  NYX_CAPI_CHECK_POINT(*items);
  return rtcimp::AllOf(screen, &rtcimp::ScreenListener::published, count,
                       *items);
}

int nyx_screen_getSubscribedScreenCount(NYXHandle screen) {
  NYX_CAPI_CHECK_HANDLE_VALUE(screen, 0);
  return rtcimp::Refresh(screen, &rtcimp::ScreenListener::subscribed,
                         &vexo::nyx::IMScreen::getSubscribedScreens);
}

int nyx_screen_getSubscribedScreen(NYXHandle screen,
                                   unsigned int index,
                                   NYXScreenWindow* screenWindow) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenWindow);
  return rtcimp::OneOf(screen, &rtcimp::ScreenListener::subscribed, index,
                       screenWindow);
}

int nyx_screen_getSubscribedScreens(NYXHandle screen,
                                    unsigned int* count,
                                    NYXScreenWindow** items) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(items);
  NYX_CAPI_CHECK_POINT(*items);
  return rtcimp::AllOf(screen, &rtcimp::ScreenListener::subscribed, count,
                       *items);
}

// Like the other counts, a null handle answers 0 (1008 would read as a
// count).
int nyx_screen_getScreenWindowCount(NYXHandle screen) {
  NYX_CAPI_CHECK_HANDLE_VALUE(screen, 0);
  return rtcimp::Refresh(screen, &rtcimp::ScreenListener::windows,
                         &vexo::nyx::IMScreen::getScreenWindows);
}

int nyx_screen_getScreenWindow(NYXHandle screen,
                               unsigned int index,
                               NYXScreenWindow* screenWindow) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenWindow);
  return rtcimp::OneOf(screen, &rtcimp::ScreenListener::windows, index,
                       screenWindow);
}

int nyx_screen_getScreenWindows(NYXHandle screen,
                                unsigned int* count,
                                NYXScreenWindow** items) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(items);
  NYX_CAPI_CHECK_POINT(*items);
  return rtcimp::AllOf(screen, &rtcimp::ScreenListener::windows, count,
                       *items);
}

int nyx_screen_attachRender(NYXHandle screen,
                            const char* screenId,
                            NYXHandle render) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenId);
  NYX_CAPI_CHECK_HANDLE(render);
  const int rv =
      rtcimp::ScreenOf(screen)->attachRender(screenId, rtcimp::RenderOf(render));
  if (rv == 0)
    rtcimp::SetRenderDeviceId(rtcimp::RenderOf(render), screenId);
  return rv;
}

int nyx_screen_detachRender(NYXHandle screen, NYXHandle render) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_HANDLE(render);
  const int rv = rtcimp::ScreenOf(screen)->detachRender(rtcimp::RenderOf(render));
  rtcimp::SetRenderDeviceId(rtcimp::RenderOf(render), std::string());
  return rv;
}

int nyx_screen_detachRenderWithDeviceId(NYXHandle screen,
                                        const char* screenId) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenId);
  for (;;) {
    const rtcimp::RenderRecord record =
        rtcimp::findRenderViewByDeviceId(screenId);
    if (!record.found())
      break;
    rtcimp::ScreenOf(screen)->detachRender(record.render);
    rtcimp::SetRenderDeviceId(record.render, std::string());
  }
  return rtcimp::kCapiOk;
}

int nyx_screen_startAnnotation(NYXHandle screen, const char* screenId) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenId);
  return rtcimp::ScreenOf(screen)->startAnnotation(screenId);
}

int nyx_screen_stopAnnotation(NYXHandle screen, const char* screenId) {
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_POINT(screenId);
  return rtcimp::ScreenOf(screen)->stopAnnotation(screenId);
}

int nyx_screen_startOtherAnnotation(NYXHandle screen,
                                    const char* screenId,
                                    NYXHandle render) {
  NYX_CAPI_CHECK_POINT(screenId);
  NYX_CAPI_CHECK_HANDLE(screen);
  NYX_CAPI_CHECK_HANDLE(render);
  return rtcimp::ScreenOf(screen)->startOtherAnnotation(
      screenId, rtcimp::RenderOf(render));
}

}  // extern "C"

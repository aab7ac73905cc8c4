#pragma once

// A scripted screen module for the C family over the fake engine:
// IMScreen::getScreen hands these out, one per room.

#include <string>
#include <vector>

#include "nyx/nyx_screen.h"

namespace rtcimp {
namespace testing {

class FakeScreen : public vexo::nyx::IMScreen {
 public:
  // The screen module of |room|, made on first use.
  static FakeScreen* Of(vexo::nyx::IRoom* room);

  // IModule.
  vexo::nyx::IRoom* getRoom() override { return nullptr; }
  vexo::nyx::IMUserManager* getUserManager() override { return nullptr; }
  bool isSelfUser(const vexo::UserId&) override { return false; }
  bool isSelfDevice(const vexo::DeviceId&) override { return false; }
  vexo::UserId getOwnerId(const vexo::DeviceId&) override { return ""; }
  vexo::String getOwnerName(const vexo::DeviceId&) override { return ""; }

  int setListener(IListener* l) override {
    listener = l;
    ++listenerSets;
    return 0;
  }
  int previewScreen(const vexo::nyx::ScreenWindow&,
                    vexo::nyx::IVideoRender*) override {
    return result;
  }
  int unpreviewScreen() override { return result; }
  int publishScreen(const vexo::nyx::ScreenWindow&,
                    vexo::nyx::FakeVideoCapturer*) override {
    return result;
  }
  int publishScreen(const vexo::nyx::ScreenWindow& screen) override {
    publishedScreen = screen;
    return note("publishScreen", screen.id);
  }
  int setExcludedWindows(const std::vector<vexo::nyx::WindowId>&) override {
    return result;
  }
  int unpublishScreen() override { return note("unpublishScreen", ""); }
  int swithToScreen(const std::string& id) override {
    return note("swithToScreen", id);
  }
  int updateScreenData(const std::string& id,
                       int level,
                       const std::string& description) override {
    return note("updateScreenData",
                id + "|" + std::to_string(level) + "|" + description);
  }
  int subscribe(const std::string& id, vexo::nyx::StreamType) override {
    return note("subscribeStream", id);
  }
  int subscribe(const std::string& id) override {
    return note("subscribe", id);
  }
  int unsubscribe(const std::string& id) override {
    return note("unsubscribe", id);
  }
  int getPublishedScreens(
      std::vector<vexo::nyx::ScreenWindow>& screens) override {
    screens.insert(screens.end(), published.begin(), published.end());
    return result;
  }
  int getSubscribedScreens(
      std::vector<vexo::nyx::ScreenWindow>& screens) override {
    screens.insert(screens.end(), subscribed.begin(), subscribed.end());
    return result;
  }
  bool isScreenSubscribed(const std::string&) override { return false; }
  int attachRender(const std::string& id,
                   vexo::nyx::IVideoRender* render) override {
    attached.push_back(render);
    return note("attachRender", id);
  }
  int detachRender(vexo::nyx::IVideoRender* render) override {
    detached.push_back(render);
    return note("detachRender", "");
  }
  int detachRender(const std::string& id) override {
    return note("detachRenderById", id);
  }
  int getScreenWindows(
      std::vector<vexo::nyx::ScreenWindow>& screens) override {
    screens.insert(screens.end(), windows.begin(), windows.end());
    return result;
  }
  int startAnnotation(const std::string& id) override {
    return note("startAnnotation", id);
  }
  int stopAnnotation(const std::string& id) override {
    return note("stopAnnotation", id);
  }
  int startOtherAnnotation(const std::string& id,
                           vexo::nyx::IVideoRender*) override {
    return note("startOtherAnnotation", id);
  }
  std::string getRealScreenId(const vexo::nyx::ScreenWindow&) override {
    return "";
  }
  int setAnnotationBarPosition(int, int) override { return result; }
  int setRemoteCtrlModule(vexo::nyx::IRemoteCtrl*) override { return result; }
  bool isSharedDesktop(const std::string&) override { return false; }

  // The script.
  int result = 0;
  std::vector<vexo::nyx::ScreenWindow> published, subscribed, windows;

  // The record: "name:argument" per call.
  IListener* listener = nullptr;
  int listenerSets = 0;
  std::vector<std::string> calls;
  vexo::nyx::ScreenWindow publishedScreen;
  std::vector<vexo::nyx::IVideoRender*> attached, detached;

 private:
  int note(const std::string& name, const std::string& argument) {
    calls.push_back(name + ":" + argument);
    return result;
  }
};

}  // namespace testing
}  // namespace rtcimp

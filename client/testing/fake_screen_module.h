/*
 * Takes the place of the screen engine between a widget and its test. Commands and events are kept
 * apart: publishScreen or subscribe only journals the call and returns a number, and the listener
 * hears of an outcome when the test fires it, so the test picks the order and can leave an answer
 * out. The mutex is held while a fired event runs, so a listener must not call a journaled method
 * or getScreenWindows directly from its callback.
 */
#pragma once

// A room's screen module for the widget tests: the shareable items, their
// capture-layer ids, owners and desktop flags as scripted, results taken
// from queues (0 when empty), a journal of the calls ("publishScreen(s1)",
// "subscribe(r1)", "startOtherAnnotation(r1,render)" ...), and fire*
// helpers that call the listener as the engine's thread does.

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "nyx/nyx_screen.h"
#include "testing/fake_room_module.h"

class FakeScreenModule : public FakeRoomModule<vexo::nyx::IMScreen> {
 public:
  using ScreenWindow = vexo::nyx::ScreenWindow;

  // Fills the three fields the tests look at and leaves the rest of the item at its defaults.
  static ScreenWindow item(const char* id, const char* name, int type) {
    ScreenWindow s;
    s.id = id;
    s.name = name;
    s.type = type;
    return s;
  }

  // Waits for a fired event that is still running, so after a call with null the old listener
  // hears nothing more.
  int setListener(IListener* l) override {
    std::lock_guard<std::mutex> lock(mutex);
    listener = l;
    return 0;
  }
  int previewScreen(const ScreenWindow&, vexo::nyx::IVideoRender*) override {
    return 0;
  }
  int unpreviewScreen() override { return 0; }
  int publishScreen(const ScreenWindow& s,
                    vexo::nyx::FakeVideoCapturer*) override {
    // Drops the capturer and forwards, so both overloads write the same line and draw from the
    // same result queue.
    return publishScreen(s);
  }
  int publishScreen(const ScreenWindow& s) override {
    log("publishScreen(" + s.id + ")");
    // With publishResults holding 5 and 0, the first call returns 5, the second 0, and later ones
    // 0 from the empty queue. A success does not add to published; the test fills that list
    // itself.
    return next(publishResults);
  }
  int setExcludedWindows(const std::vector<vexo::nyx::WindowId>&) override {
    return 0;
  }
  int unpublishScreen() override {
    log("unpublishScreen()");
    return next(unpublishResults);
  }
  int swithToScreen(const std::string&) override { return 0; }
  int updateScreenData(const std::string&, int, const std::string&) override {
    return 0;
  }
  int subscribe(const std::string& id, vexo::nyx::StreamType) override {
    // The stream type is lost here: the journal can't tell which overload was used.
    return subscribe(id);
  }
  int subscribe(const std::string& id) override {
    log("subscribe(" + id + ")");
    return 0;
  }
  int unsubscribe(const std::string& id) override {
    log("unsubscribe(" + id + ")");
    return 0;
  }
  int getPublishedScreens(std::vector<ScreenWindow>& out) override {
    out = published;
    return 0;
  }
  int getSubscribedScreens(std::vector<ScreenWindow>& out) override {
    // Empties the caller's vector, so old entries don't pass for subscriptions.
    out.clear();
    return 0;
  }
  bool isScreenSubscribed(const std::string&) override { return false; }
  int attachRender(const std::string&, vexo::nyx::IVideoRender*) override {
    return 0;
  }
  int detachRender(vexo::nyx::IVideoRender*) override { return 0; }
  int detachRender(const std::string&) override { return 0; }
  int getScreenWindows(std::vector<ScreenWindow>& out) override {
    std::lock_guard<std::mutex> lock(mutex);
    // The list is handed over even when listResult is an error, so a caller that ignores the
    // result still sees items.
    out = items;
    return listResult;
  }
  int startAnnotation(const std::string& id) override {
    log("startAnnotation(" + id + ")");
    return 0;
  }
  int stopAnnotation(const std::string& id) override {
    log("stopAnnotation(" + id + ")");
    return 0;
  }
  int startOtherAnnotation(const std::string& id,
                           vexo::nyx::IVideoRender* render) override {
    // Only tells whether a render was given, since a pointer value would differ from run to run.
    log("startOtherAnnotation(" + id + "," + (render ? "render" : "null") +
        ")");
    return 0;
  }
  std::string getRealScreenId(const ScreenWindow& s) override {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = realIds.find(s.id);
    // An item without an entry gives an empty id. The lookup goes by the item's id alone; its name
    // and type play no part.
    return it == realIds.end() ? std::string() : it->second;
  }
  int setAnnotationBarPosition(int x, int y) override {
    log("setAnnotationBarPosition(" + std::to_string(x) + "," +
        std::to_string(y) + ")");
    return 0;
  }
  int setRemoteCtrlModule(vexo::nyx::IRemoteCtrl* remote) override {
    remoteCtrlSet = remote;
    return 0;
  }
  // The remote-control module handed in last.
  vexo::nyx::IRemoteCtrl* remoteCtrlSet = nullptr;
  bool isSharedDesktop(const std::string& id) override {
    return desktops.count(id) > 0;
  }
  bool isSelfUser(const vexo::UserId& uid) override { return uid == self; }
  bool isSelfDevice(const vexo::DeviceId& id) override {
    auto it = owners.find(id);
    // A device with no known owner does not count as the user's own.
    return it != owners.end() && it->second == self;
  }
  vexo::UserId getOwnerId(const vexo::DeviceId& id) override {
    auto it = owners.find(id);
    // Uses find, so asking about an unknown device adds no empty owner that later lookups would
    // meet.
    return it == owners.end() ? std::string() : it->second;
  }

  // The engine's thread.
  void firePublishNotify(const ScreenWindow& s) {
    // Each fire helper holds the lock for the check and the call, so the listener can't be
    // replaced between the two. With no listener the event is dropped, not kept for later.
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onPublishScreenNotify(s);
  }
  void fireUnpublishNotify(const ScreenWindow& s) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onUnpublishScreenNotify(s);
  }
  void fireSubscribeResult(int r, const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onSubscribeResult(r, id);
  }
  void firePublishResult(int r, const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onPublishScreenResult(r, id);
  }
  void fireUnpublishResult(int r, const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onUnpublishScreenResult(r, id);
  }
  void fireStatus(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onScreenStatusNotify(vexo::nyx::DeviceStatus(2), id);
  }

  QStringList take() {
    std::lock_guard<std::mutex> lock(mutex);
    // Copied and cleared under one lock, so a call from another thread lands either in this batch
    // or in the next.
    QStringList out = calls;
    calls.clear();
    return out;
  }

  // Public, so a test can hold it while changing items or realIds under a running reader.
  std::mutex mutex;
  IListener* listener = nullptr;
  std::vector<ScreenWindow> items;
  int listResult = 0;
  std::map<std::string, std::string> realIds;
  std::map<std::string, std::string> owners;
  std::set<std::string> desktops;
  std::string self = "me";
  std::deque<int> publishResults;
  std::deque<int> unpublishResults;
  std::vector<ScreenWindow> published;
  QStringList calls;

 private:
  // Uses up the front entry, so each scripted result serves one call.
  static int next(std::deque<int>& q) {
    if (q.empty())
      return 0;
    const int r = q.front();
    q.pop_front();
    return r;
  }
  void log(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls << QString::fromStdString(call);
  }
};

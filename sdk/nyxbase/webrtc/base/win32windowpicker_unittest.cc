#include "webrtc/base/win32windowpicker.h"

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_os/virtual_process_table.h"
#include "nyx_os/virtual_window_system.h"

namespace rtc {
namespace {

using Window = nyx_os::VirtualWindowSystem::Window;

constexpr uint32_t kOwnPid = 100;
constexpr uint32_t kAppPid = 200;

// A window the picker offers: shown, titled, of an ordinary program.
Window AppWindow(const std::u16string& title = u"Quarterly report") {
  Window window;
  window.title = title;
  window.class_name = u"ReportFrame";
  window.process_id = kAppPid;
  window.rect = {0, 0, 800, 600};
  return window;
}

// Installs a headless desktop with this process (kOwnPid) and one program
// (kAppPid) on it.
class Win32WindowPickerTest : public testing::Test {
 protected:
  Win32WindowPickerTest() : processes_(kOwnPid) {
    processes_.AddProcess(kOwnPid, u"C:\\Program Files\\Corvala\\Corvala.exe");
    processes_.AddProcess(kAppPid, u"C:\\Program Files\\Reports\\report.exe");
    previous_desktop_ = nyx_os::SetWindowSystem(&desktop_);
    previous_processes_ = nyx_os::SetProcessTable(&processes_);
  }
  ~Win32WindowPickerTest() override {
    nyx_os::SetWindowSystem(previous_desktop_);
    nyx_os::SetProcessTable(previous_processes_);
  }

  std::vector<std::string> ListedTitles() {
    WindowDescriptionList list;
    EXPECT_TRUE(picker_.GetWindowList(&list));
    std::vector<std::string> titles;
    for (const WindowDescription& d : list)
      titles.push_back(d.title());
    return titles;
  }

  nyx_os::VirtualWindowSystem desktop_;
  nyx_os::VirtualProcessTable processes_;
  nyx_os::WindowSystem* previous_desktop_ = nullptr;
  nyx_os::ProcessTable* previous_processes_ = nullptr;
  Win32WindowPicker picker_;
};

struct FilterCase {
  const char* name;
  // Changes an ordinary program window into the case's window.
  void (*shape)(Window* window);
  // The executable of the window's process; null when the process cannot
  // be queried.
  const char16_t* image_path;
  bool listed;
};

void Unchanged(Window*) {}

const FilterCase kFilterCases[] = {
    {"ordinary window", Unchanged, u"C:\\Apps\\report.exe", true},
    {"own process", [](Window* w) { w->process_id = kOwnPid; },
     u"C:\\Apps\\report.exe", false},
    {"hidden", [](Window* w) { w->visible = false; }, u"C:\\Apps\\report.exe",
     false},
    // Minimised windows are still shown in the task bar and can be shared.
    {"minimised", [](Window* w) { w->iconic = true; }, u"C:\\Apps\\report.exe",
     true},
    {"tool window", [](Window* w) { w->tool = true; }, u"C:\\Apps\\report.exe",
     false},
    {"owned dialog", [](Window* w) { w->owner = 0x777; },
     u"C:\\Apps\\report.exe", false},
    {"closed while listing", [](Window* w) { w->exists = false; },
     u"C:\\Apps\\report.exe", false},
    {"untitled", [](Window* w) { w->title.clear(); }, u"C:\\Apps\\report.exe",
     false},
    {"process not queryable", Unchanged, nullptr, false},
    {"empty executable path", Unchanged, u"", false},
    {"shell", Unchanged, u"C:\\Windows\\Explorer.EXE", false},
    {"qq", Unchanged, u"D:\\Tencent\\QQ\\Bin\\QQ.exe", false},
    {"chrome", Unchanged,
     u"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", false},
    {"system32", Unchanged, u"C:\\WINDOWS\\System32\\notepad.exe", false},
    {"store app", Unchanged,
     u"C:\\Program Files\\WindowsApps\\Contoso.Maps_1.0\\maps.exe", false},
    {"settings", Unchanged,
     u"C:\\Windows\\ImmersiveControlPanel\\SystemSettings.exe", false},
    {"shell experience", Unchanged,
     u"C:\\Windows\\SystemApps\\ShellExperienceHost_cw5n1h2txyewy\\"
     u"ShellExperienceHost.exe",
     false},
    {"chrome's helper is not chrome", Unchanged,
     u"C:\\Program Files\\Google\\Chrome\\Application\\chrome_proxy.exe", true},
    {"32-bit system folder", Unchanged, u"C:\\Windows\\SysWOW64\\notepad.exe",
     true},
    {"desktop", [](Window* w) { w->class_name = u"Progman"; },
     u"C:\\Apps\\report.exe", false},
    {"stray button", [](Window* w) { w->class_name = u"Button"; },
     u"C:\\Apps\\report.exe", false},
    // Classes are compared exactly.
    {"button in other case", [](Window* w) { w->class_name = u"button"; },
     u"C:\\Apps\\report.exe", true},
    {"class starting with Button",
     [](Window* w) { w->class_name = u"ButtonBar"; }, u"C:\\Apps\\report.exe",
     true},
};

TEST_F(Win32WindowPickerTest, FiltersWindows) {
  uint32_t pid = 1000;
  for (const FilterCase& c : kFilterCases) {
    SCOPED_TRACE(c.name);
    Window window = AppWindow();
    window.process_id = ++pid;
    c.shape(&window);
    if (c.image_path)
      processes_.AddProcess(pid, c.image_path);
    nyx_os::WindowId id = desktop_.AddWindow(window);

    WindowDescriptionList list;
    ASSERT_TRUE(picker_.GetWindowList(&list));
    if (c.listed) {
      ASSERT_EQ(1u, list.size());
      EXPECT_EQ(id, list[0].id().id());
      EXPECT_EQ("Quarterly report", list[0].title());
    } else {
      EXPECT_TRUE(list.empty());
    }
    desktop_.RemoveWindow(id);
  }
}

TEST_F(Win32WindowPickerTest, ListsInStackingOrderAndAppends) {
  desktop_.AddWindow(AppWindow(u"Bottom"));
  desktop_.AddWindow(AppWindow(u""));
  desktop_.AddWindow(AppWindow(u"Top"));

  WindowDescriptionList list = {WindowDescription(WindowId(5), "earlier")};
  ASSERT_TRUE(picker_.GetWindowList(&list));
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ("earlier", list[0].title());
  EXPECT_EQ("Top", list[1].title());
  EXPECT_EQ("Bottom", list[2].title());
}

TEST_F(Win32WindowPickerTest, TitlesAreUtf8AndAtMost500Characters) {
  desktop_.AddWindow(AppWindow(u"Gr\u00fc\u00dfe \U0001F600"));
  desktop_.AddWindow(AppWindow(std::u16string(499, u'a') + u"\u00e9\u00e9"));
  EXPECT_EQ((std::vector<std::string>{std::string(499, 'a') + "\xc3\xa9",
                                      "Gr\xc3\xbc\xc3\x9f"
                                      "e \xf0\x9f\x98\x80"}),
            ListedTitles());
}

TEST_F(Win32WindowPickerTest, FailedEnumerationReportsFailure) {
  desktop_.AddWindow(AppWindow());
  desktop_.set_fail_window_enumeration(true);
  WindowDescriptionList list;
  EXPECT_FALSE(picker_.GetWindowList(&list));
  EXPECT_TRUE(list.empty());
}

TEST_F(Win32WindowPickerTest, IsVisible) {
  Window hidden = AppWindow();
  hidden.visible = false;
  Window minimised = AppWindow();
  minimised.iconic = true;
  nyx_os::WindowId shown_id = desktop_.AddWindow(AppWindow());
  nyx_os::WindowId hidden_id = desktop_.AddWindow(hidden);
  nyx_os::WindowId minimised_id = desktop_.AddWindow(minimised);
  nyx_os::WindowId closed_id = desktop_.AddWindow(AppWindow());
  desktop_.RemoveWindow(closed_id);

  EXPECT_TRUE(picker_.IsVisible(WindowId(shown_id)));
  EXPECT_FALSE(picker_.IsVisible(WindowId(hidden_id)));
  EXPECT_TRUE(picker_.IsVisible(WindowId(minimised_id)));
  EXPECT_FALSE(picker_.IsVisible(WindowId(closed_id)));
  EXPECT_FALSE(picker_.IsVisible(WindowId()));
}

TEST_F(Win32WindowPickerTest, MoveToFrontReportsWhetherTheSystemAgreed) {
  nyx_os::WindowId id = desktop_.AddWindow(AppWindow());
  EXPECT_TRUE(picker_.MoveToFront(WindowId(id)));
  EXPECT_EQ(id, desktop_.foreground_window());

  nyx_os::WindowId other = desktop_.AddWindow(AppWindow());
  desktop_.set_allow_foreground(false);
  EXPECT_FALSE(picker_.MoveToFront(WindowId(other)));
  EXPECT_EQ(id, desktop_.foreground_window());
}

TEST_F(Win32WindowPickerTest, DesktopListIndexesMonitorsAndMarksThePrimary) {
  nyx_os::MonitorId left = desktop_.AddMonitor({-1280, 0, 0, 1024}, false);
  nyx_os::MonitorId main = desktop_.AddMonitor({0, 0, 1920, 1080}, true);

  // Indexes count within this listing, not within the list appended to.
  DesktopDescriptionList list(1);
  ASSERT_TRUE(picker_.GetDesktopList(&list));
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ(left, list[1].id().id());
  EXPECT_EQ(0, list[1].id().index());
  EXPECT_FALSE(list[1].primary());
  EXPECT_EQ(main, list[2].id().id());
  EXPECT_EQ(1, list[2].id().index());
  EXPECT_TRUE(list[2].primary());
  EXPECT_EQ("", list[1].title());
  EXPECT_EQ("", list[2].title());

  int width = 0, height = 0;
  ASSERT_TRUE(picker_.GetDesktopDimensions(list[1].id(), &width, &height));
  EXPECT_EQ(1280, width);
  EXPECT_EQ(1024, height);
  ASSERT_TRUE(picker_.GetDesktopDimensions(list[2].id(), &width, &height));
  EXPECT_EQ(1920, width);
  EXPECT_EQ(1080, height);
}

TEST_F(Win32WindowPickerTest, MonitorWithoutDetailsIsNotPrimary) {
  nyx_os::VirtualWindowSystem::Monitor unreadable;
  unreadable.rect = {0, 0, 1920, 1080};
  unreadable.primary = true;
  unreadable.readable = false;
  desktop_.AddMonitor(unreadable);

  DesktopDescriptionList list;
  ASSERT_TRUE(picker_.GetDesktopList(&list));
  ASSERT_EQ(1u, list.size());
  EXPECT_FALSE(list[0].primary());
  int width = 7, height = 7;
  EXPECT_FALSE(picker_.GetDesktopDimensions(list[0].id(), &width, &height));
  EXPECT_EQ(7, width);
}

TEST_F(Win32WindowPickerTest, FailedMonitorEnumerationAppendsNothing) {
  desktop_.AddMonitor({0, 0, 1920, 1080}, true);
  desktop_.set_fail_monitor_enumeration(true);
  DesktopDescriptionList list(1);
  EXPECT_FALSE(picker_.GetDesktopList(&list));
  EXPECT_EQ(1u, list.size());
}

TEST_F(Win32WindowPickerTest, DimensionsOfANonMonitorFail) {
  nyx_os::MonitorId id = desktop_.AddMonitor({0, 0, 1920, 1080}, true);
  int width = 0, height = 0;
  EXPECT_FALSE(
      picker_.GetDesktopDimensions(DesktopId(id + 1, 0), &width, &height));
  desktop_.RemoveMonitor(id);
  EXPECT_FALSE(picker_.GetDesktopDimensions(DesktopId(id, 0), &width, &height));
}

}  // namespace
}  // namespace rtc

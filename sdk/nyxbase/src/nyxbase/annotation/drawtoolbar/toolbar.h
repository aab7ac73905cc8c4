#pragma once

// The floating annotation toolbar: one row of captioned buttons and three
// boxes that open under their buttons when the pointer rests on them. It
// draws nothing itself: choices become calls on the annotation module.
// Everything runs on the thread that first shows it.

#include <map>
#include <vector>

#include "nyx/nyx_annotation.h"
#include "nyx/nyx_toolbar.h"
#include "src/nyxbase/annotation/drawtoolbar/toolwindow.h"

namespace rtcimp {

class ToolBar : public ToolWindow, public vexo::nyx::IToolbar {
 public:
  explicit ToolBar(bool with_laser);
  ~ToolBar() override;

  // vexo::nyx::IToolbar
  int setAnnotation(vexo::nyx::IMAnnotation* annotation) override;
  int getWindowIds(std::vector<vexo::nyx::WindowId>& windows) override;
  int showAt(int x, int y) override;

  // Makes the window owned by |owner| (0: none), which also receives its
  // reports; topmost unless |topmost| is false. Hidden.
  bool CreateToolbarWindow(nyx_os::WindowId owner, bool topmost);

  ToolWindow* box(int id) const;
  const tagColor& lineColor() const { return line_color_; }
  const tagColor& fillColor() const { return fill_color_; }

  int OnCreate() override;
  int OnDestroy() override;

 protected:
  bool ProcessWindowMessage(uint32_t message,
                            uint64_t wparam,
                            int64_t lparam,
                            int64_t* result) override;

 private:
  void OnCommand(int id, int code);
  void showBox(int button);
  void hideBoxIfOutside(int button);
  int hideBox(int button);
  void OnPenPicked();
  void OnColorPicked();
  void OnHighlightPicked();
  void SendColors();

  vexo::nyx::IMAnnotation* annotation_ = nullptr;
  tagColor line_color_;
  tagColor fill_color_;
  int translucent_alpha_ = 96;
  std::map<int, ToolWindow*> boxes_;
  bool with_laser_;
};

}  // namespace rtcimp

#include "src/nyxbase/annotation/drawtoolbar/toolbar.h"

#include "nyx_os/layered_window.h"
#include "src/nyxbase/annotation/drawtoolbar/toolboxes.h"
#include "src/nyxbase/rtlogmessage.h"
#include "toolskin/toolskin.h"

namespace rtcimp {

namespace {

using vexo::nyx::AnnotationToolType;
using vexo::nyx::LineArrowType;

constexpr uint32_t kBoxStyle =
    nyx_os::kExLayered | nyx_os::kExToolWindow | nyx_os::kExTopmost;

uint32_t ToArgb(const tagColor& c) {
  return (static_cast<uint32_t>(c.a()) << 24) | (c.r() << 16) | (c.g() << 8) |
         c.b();
}

tagColor FromArgb(uint32_t argb, uint8_t alpha) {
  return tagColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, alpha);
}

bool IsBoxButton(int id) {
  return id == 102 || id == 103 || id == 2021;
}

// The box of a button, and the button of a box.
int PartnerOf(int id) {
  switch (id) {
    case 102: return kPenBoxId;
    case 103: return kColorBoxId;
    case 2021: return kHighlightBoxId;
    case kPenBoxId: return 102;
    case kColorBoxId: return 103;
    case kHighlightBoxId: return 2021;
    default: return 0;
  }
}

struct Pen {
  int id;
  int type;
  int width;
  int arrow;  // 0: not sent
  bool line_translucent;
  int fill_alpha;  // -1: translucent
};

const Pen kPens[] = {
    {110, vexo::nyx::att_polyline, 2, 1, false, 255},
    {111, vexo::nyx::att_line, 2, 1, false, 255},
    {112, vexo::nyx::att_rectangle, 2, 0, false, 0},
    {113, vexo::nyx::att_rectangle, 2, 0, false, 255},
    {114, vexo::nyx::att_rectangle, 2, 0, true, -1},
    {115, vexo::nyx::att_ellipse, 2, 0, false, 0},
    {116, vexo::nyx::att_ellipse, 2, 0, false, 255},
    {117, vexo::nyx::att_ellipse, 2, 0, true, -1},
    {118, vexo::nyx::att_arrow, 2, 0, false, 255},
    {119, vexo::nyx::att_failure, 4, 0, false, 255},
    {120, vexo::nyx::att_line, 2, 4, false, 255},
    {121, vexo::nyx::att_line, 2, 6, false, 255},
    {122, vexo::nyx::att_polyline, 8, 1, false, 255},
    {123, vexo::nyx::att_rhomb, 2, 1, false, 0},
    {124, vexo::nyx::att_success, 4, 0, false, 255},
};

}  // namespace

ToolBar::ToolBar(bool with_laser)
    : line_color_(255, 0, 0, 255),
      fill_color_(255, 0, 0, 255),
      with_laser_(with_laser) {
  setMargins(20, 0, 0, 0);
  setGrid(1, with_laser ? 9 : 8);
  setItemSize(50, 50);
  setSpacing(2);
  setBackgroundStyle(1);
}

ToolBar::~ToolBar() {
  DestroyWindow();
  for (auto& [id, b] : boxes_)
    delete b;
  boxes_.clear();
}

int ToolBar::setAnnotation(vexo::nyx::IMAnnotation* annotation) {
  annotation_ = annotation;
  return 0;
}

int ToolBar::getWindowIds(std::vector<vexo::nyx::WindowId>& windows) {
  windows.push_back(vexo::nyx::WindowId(hwnd()));
  for (auto& [id, b] : boxes_)
    windows.push_back(vexo::nyx::WindowId(b->hwnd()));
  return 0;
}

bool ToolBar::CreateToolbarWindow(nyx_os::WindowId owner, bool topmost) {
  if (IsWindow())
    return true;
  uint32_t style = nyx_os::kExLayered | nyx_os::kExToolWindow;
  if (topmost)
    style |= nyx_os::kExTopmost;
  return createWindow(0, owner, 0, 0, "DrawToolWindow", false, style);
}

int ToolBar::showAt(int x, int y) {
  if (!IsWindow())
    createWindow(0, 0, x, y, "DrawToolWindow", true,
                 nyx_os::kExLayered | nyx_os::kExToolWindow);
  if (!IsWindow())
    return 0;
  nyx_os::Rect r;
  if (nyx_os::GetWindowScreenRect(hwnd(), &r))
    nyx_os::MoveWindow(hwnd(), {x, y, x + r.width(), y + r.height()});
  selectItem(101);
  redraw();
  nyx_os::ShowWindow(hwnd());
  return 0;
}

ToolWindow* ToolBar::box(int id) const {
  auto it = boxes_.find(id);
  return it == boxes_.end() ? nullptr : it->second;
}

int ToolBar::OnCreate() {
  const nyx_os::WindowId me = hwnd();
  addImageTextItem(me, 101, toolskin::loadToolskinPng(101), "鼠标");
  if (with_laser_)
    addImageTextItem(me, 2021, toolskin::loadToolskinPng(2021), "激光笔");
  addImageTextItem(me, 102, toolskin::loadToolskinPng(102), "笔");
  addColorTextItem(me, 103, ToArgb(line_color_), "颜色");
  addImageTextItem(me, 127, toolskin::loadToolskinPng(127), "橡皮擦");
  addImageTextItem(me, 126, toolskin::loadToolskinPng(126), "撤销");
  addImageTextItem(me, 125, toolskin::loadToolskinPng(125), "重做");
  addImageTextItem(me, 136, toolskin::loadToolskinPng(136), "清除");
  addImageTextItem(me, 137, toolskin::loadToolskinPng(137), "保存");

  struct Made {
    int id;
    ToolWindow* box;
    const char* title;
  } made[] = {{kPenBoxId, new PenBox, "PenBoxWindow"},
              {kColorBoxId, new ColorBox, "ColorBoxWindow"},
              {kHighlightBoxId, new HighlightBox, "HighlightBoxWindow"}};
  for (const Made& m : made) {
    m.box->setNotifyWindow(me);
    // The boxes have no owner and stay above everything.
    m.box->createWindow(m.id, 0, 0, 0, m.title, false, kBoxStyle);
    boxes_[m.id] = m.box;
  }
  return 0;
}

int ToolBar::OnDestroy() {
  for (auto& [id, b] : boxes_) {
    b->DestroyWindow();
    delete b;
  }
  boxes_.clear();
  clearItems();
  return ToolWindow::OnDestroy();
}

bool ToolBar::ProcessWindowMessage(uint32_t message,
                                   uint64_t wparam,
                                   int64_t lparam,
                                   int64_t* result) {
  if (message == kMsgCommand) {
    OnCommand(static_cast<int>(wparam & 0xFFFF),
              static_cast<int>((wparam >> 16) & 0xFFFF));
    *result = 0;
    return true;
  }
  return ToolWindow::ProcessWindowMessage(message, wparam, lparam, result);
}

void ToolBar::OnCommand(int id, int code) {
  auto log = [id, code](const char* name) {
    RTLOG(LS_INFO) << name << " id=" << id << ", code=" << code;
  };
  if (code == kCodeEntered && IsBoxButton(id)) {
    showBox(id);
    return;
  }
  if (code == kCodeLeft && PartnerOf(id)) {
    if (IsBoxButton(id))
      hideBoxIfOutside(id);
    else
      hideBox(PartnerOf(id));
    return;
  }
  if (code != kCodeClick)
    return;
  switch (id) {
    case 101:
      selectItem(101);
      if (annotation_)
        annotation_->setCurrentType(vexo::nyx::att_mouse);
      redraw();
      break;
    case kPenBoxId:
      OnPenPicked();
      break;
    case kColorBoxId:
      OnColorPicked();
      break;
    case kHighlightBoxId:
      OnHighlightPicked();
      break;
    case 127:
      selectItem(127);
      log("rtcimp::ToolBar::OnEraserClick");
      if (annotation_)
        annotation_->setCurrentType(vexo::nyx::att_eraser_line);
      redraw();
      break;
    case 126:
      log("rtcimp::ToolBar::OnUndoClick");
      if (annotation_)
        annotation_->undo();
      break;
    case 125:
      log("rtcimp::ToolBar::OnRedoClick");
      if (annotation_)
        annotation_->redo();
      break;
    case 136:
      log("rtcimp::ToolBar::OnClearClick");
      if (annotation_)
        annotation_->clear(vexo::nyx::clear_all);
      break;
    case 137:
      log("rtcimp::ToolBar::OnSaveClick");
      if (annotation_)
        annotation_->save();
      break;
    default:
      break;
  }
}

void ToolBar::showBox(int button) {
  ToolWindow* b = box(PartnerOf(button));
  tagRect cell;
  nyx_os::Rect place;
  if (!b || !getItemRect(button, &cell) ||
      !nyx_os::GetWindowScreenRect(hwnd(), &place))
    return;
  const int x = place.left + cell.left;
  const int y = place.top + gridRect().bottom + 1;
  nyx_os::Rect size;
  if (nyx_os::GetWindowScreenRect(b->hwnd(), &size))
    nyx_os::MoveWindow(b->hwnd(), {x, y, x + size.width(), y + size.height()});
  for (auto& [id, other] : boxes_) {
    if (other == b)
      continue;
    nyx_os::HideWindow(other->hwnd());
  }
  b->redraw();
  nyx_os::ShowWindow(b->hwnd());
}

void ToolBar::hideBoxIfOutside(int button) {
  ToolWindow* b = box(PartnerOf(button));
  tagRect cell;
  nyx_os::Rect place, box_place;
  int cx = 0, cy = 0;
  if (!b || !getItemRect(button, &cell) ||
      !nyx_os::GetWindowScreenRect(hwnd(), &place) ||
      !nyx_os::GetWindowScreenRect(b->hwnd(), &box_place) ||
      !nyx_os::GetCursorPos(&cx, &cy)) {
    if (b)
      nyx_os::HideWindow(b->hwnd());
    return;
  }
  tagRect way = cell;
  way.Offset(place.left, place.top);
  const int gap = box_place.top - way.bottom;
  if (gap > 0) {
    way.top -= gap;
    way.bottom += gap;
  }
  const tagRect over(box_place.left, box_place.top, box_place.right,
                     box_place.bottom);
  if (!way.Contains(cx, cy) && !over.Contains(cx, cy))
    nyx_os::HideWindow(b->hwnd());
}

int ToolBar::hideBox(int button) {
  ToolWindow* b = box(PartnerOf(button));
  if (!b)
    return -1;
  const int pressed = b->getPressedId();
  nyx_os::HideWindow(b->hwnd());
  return pressed;
}

void ToolBar::SendColors() {
  annotation_->setFillColor(fill_color_.r(), fill_color_.g(), fill_color_.b(),
                            fill_color_.a());
  annotation_->setLineColor(line_color_.r(), line_color_.g(), line_color_.b(),
                            line_color_.a());
}

void ToolBar::OnPenPicked() {
  const int p = hideBox(102);
  selectItem(102);
  redraw();
  if (!annotation_)
    return;
  for (const Pen& pen : kPens) {
    if (pen.id != p)
      continue;
    annotation_->setCurrentType(static_cast<AnnotationToolType>(pen.type));
    annotation_->setLineWidth(pen.width);
    if (pen.arrow)
      annotation_->setLineArrow(static_cast<LineArrowType>(pen.arrow));
    line_color_.set_a(pen.line_translucent ? translucent_alpha_ : 255);
    fill_color_.set_a(pen.fill_alpha < 0 ? translucent_alpha_ : pen.fill_alpha);
  }
  SendColors();
}

void ToolBar::OnColorPicked() {
  const int p = hideBox(103);
  const uint32_t c = ColorBox::ColorOf(p);
  if (ToolItem* button = findItem(103))
    button->setColor(c);
  line_color_ = FromArgb(c, line_color_.a());
  fill_color_ = FromArgb(c, fill_color_.a());
  if (annotation_) {
    annotation_->setLineColor(line_color_.r(), line_color_.g(),
                              line_color_.b(), line_color_.a());
    annotation_->setFillColor(fill_color_.r(), fill_color_.g(),
                              fill_color_.b(), fill_color_.a());
  }
  redraw();
}

void ToolBar::OnHighlightPicked() {
  const int p = hideBox(2021);
  selectItem(2021);
  redraw();
  if (!annotation_)
    return;
  if (p == 2025)
    annotation_->setCurrentType(vexo::nyx::att_hlight_point);
  else if (p == 2026)
    annotation_->setCurrentType(vexo::nyx::att_hlight_texttag);
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

IToolbar* IToolbar::create() {
  return new rtcimp::ToolBar(true);
}

}  // namespace nyx
}  // namespace vexo

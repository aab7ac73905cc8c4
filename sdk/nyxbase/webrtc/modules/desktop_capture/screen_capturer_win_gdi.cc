/*
 * Copies the desktop, or one display of it, into a queue of frames and hands each frame to the
 * callback with the region that changed. A capture advances the queue, follows the input desktop
 * and the screen layout, copies the pixels, takes out excluded windows and compares the result
 * with the previous frame. A new desktop or layout empties the queue, so the next frame counts as
 * changed throughout. Frame ids tell the desktop graphics which contents it is writing and
 * comparing, and it answers through |changes_|. Start must come before the first Capture, which
 * uses the callback unchecked.
 */
#include "webrtc/modules/desktop_capture/screen_capturer_win_gdi.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "nyx_os/desktop_graphics.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/modules/desktop_capture/desktop_frame_win.h"
#include "webrtc/modules/desktop_capture/differ_block.h"
#include "webrtc/modules/desktop_capture/screen_capture_utils.h"

namespace webrtc {

namespace {

nyx_os::Rect ToOs(const DesktopRect& r) {
  return nyx_os::Rect{r.left(), r.top(), r.right(), r.bottom()};
}

DesktopRect FromOs(const nyx_os::Rect& r) {
  return DesktopRect::MakeLTRB(r.left, r.top, r.right, r.bottom);
}

// The part of |frame| at |rect| (frame coordinates) as a drawing target.
nyx_os::DrawingTarget TargetOf(DesktopFrame* frame, const DesktopRect& rect) {
  nyx_os::DrawingTarget target;
  // The target points into the frame's own memory, so the frame has to outlive it.
  target.data = frame->GetFrameDataAtPos(rect.top_left());
  target.width = rect.width();
  target.height = rect.height();
  // The whole frame's stride, even for a smaller |rect|: each row must step over the pixels beside
  // the rectangle.
  target.stride = frame->stride();
  return target;
}

// Windows of these classes, such as the shell's Progman window, are not drawn back over the place
// of an excluded window.
bool IsShellWindowClass(const std::u16string& name) {
  return name == u"Progman" || name == u"Button";
}

}  // namespace

ScreenCapturerWinGdi::ScreenCapturerWinGdi(const DesktopCaptureOptions& options)
    : capture_layered_windows_(options.capture_layered_windows()),
      controls_composition_(options.disable_composition()) {}

ScreenCapturerWinGdi::~ScreenCapturerWinGdi() {}

// The callback is not owned and has to stay alive as long as captures are made.
void ScreenCapturerWinGdi::Start(Callback* callback) {
  callback_ = callback;
}

// Replaces the earlier list as a whole and takes effect with the next capture.
void ScreenCapturerWinGdi::SetExcludedWindows(const WindowIdList& windows) {
  excluded_windows_ = windows;
}

void ScreenCapturerWinGdi::SetCaptureLayered(bool capture_layered) {
  capture_layered_windows_ = capture_layered;
}

bool ScreenCapturerWinGdi::GetScreenList(ScreenList* screens) {
  // The qualifier picks the free function; without it the method would call itself.
  return webrtc::GetScreenList(screens);
}

// An unknown id leaves the former selection in place. The device key is kept with the id so that a
// later capture can tell when another device has taken over the same index.
bool ScreenCapturerWinGdi::SelectScreen(ScreenId id) {
  std::string key;
  if (!IsScreenValid(id, &key))
    return false;
  current_screen_id_ = id;
  current_device_key_ = key;
  return true;
}

// Ignores the requested region. Every call ends in exactly one OnCaptureCompleted, with a frame or
// with null on failure.
void ScreenCapturerWinGdi::Capture(const DesktopRegion& /*region*/) {
  uint32_t capture_start = rtc::Time();
  // Makes the frame of the last capture the previous one, which the new copy is compared with.
  queue_.MoveToNextFrame();

  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  // Keeps the display and the system awake while the screen is shared.
  if (!graphics->ResetIdleTimers() && !set_thread_execution_state_failed_) {
    // Silences only the warning, so that it does not repeat with each frame; the timers are still
    // reset on every capture.
    set_thread_execution_state_failed_ = true;
    LOG(LS_WARNING) << "webrtc::ScreenCapturerWinGdi::Capture"
                    << ": "
                    << "Failed to make system & display power assertion: "
                    << graphics->GetLastError();
  }

  // Has to run before CaptureImage: it may empty the queue, which CaptureImage then fills with a
  // new frame.
  PrepareCaptureResources();

  if (!CaptureImage()) {
    callback_->OnCaptureCompleted(nullptr);
    return;
  }

  const DesktopFrame* current = queue_.current_frame();
  const DesktopFrame* last = queue_.previous_frame();
  // Two frames over the same memory would always compare as equal, and frames of different sizes,
  // as after selecting another display, cannot be compared block by block. Both cases report the
  // whole screen instead.
  if (last && last->data() != current->data() &&
      last->size().equals(current->size())) {
    // The differ is tied to one size and stride, so it is rebuilt when either changes.
    if (!differ_ || differ_->width() != current->size().width() ||
        differ_->height() != current->size().height() ||
        differ_->bytes_per_row() != current->stride()) {
      differ_.reset(
          new Differ(current->size().width(), current->size().height(),
                     DesktopFrame::kBytesPerPixel, current->stride()));
    }
    DesktopRegion region;
    // When the graphics could say what it changed, only those parts are compared; otherwise the
    // whole frame is.
    if (changes_.known)
      DiffChangedParts(*last, *current, changes_.rects, &region);
    else
      differ_->CalcDirtyRegion(last->data(), current->data(), &region);
    helper_.InvalidateRegion(region);
  } else {
    helper_.InvalidateScreen(current->size());
  }
  helper_.set_size_most_recent(current->size());

  // The callback takes this object over, while the queue keeps its own frame for the next
  // comparison.
  DesktopFrame* frame = queue_.current_frame()->Share();
  int32_t dpi_x = 0, dpi_y = 0;
  if (graphics->GetDpi(&dpi_x, &dpi_y))
    frame->set_dpi(DesktopVector(dpi_x, dpi_y));
  // Moves the collected region into the frame and leaves the helper empty, so a change is not
  // reported again with the next frame.
  helper_.TakeInvalidRegion(frame->mutable_updated_region());
  frame->set_capture_time_ms(rtc::TimeDiff(rtc::Time(), capture_start));
  callback_->OnCaptureCompleted(frame);
}

void ScreenCapturerWinGdi::DiffChangedParts(
    const DesktopFrame& last,
    const DesktopFrame& current,
    const std::vector<nyx_os::Rect>& changed,
    DesktopRegion* region) {
  // Outside what changed both frames hold the same pixels, so the differ
  // finds the same blocks when it looks only at the changed parts widened
  // to whole blocks.
  const int kBlock = kBlockSize;
  DesktopRect frame_rect = DesktopRect::MakeSize(current.size());
  // Collecting the rectangles in a region merges overlaps, so no block is compared twice.
  DesktopRegion blocks;
  for (const nyx_os::Rect& r : changed) {
    // Left and top round down, right and bottom round up. With blocks of 32, a change from 40 to
    // 41 becomes 32 to 64. In a frame 200 wide, a right edge of 193 becomes 224 and is then cut
    // back to 200. The rounding down relies on coordinates that are not negative.
    DesktopRect aligned =
        DesktopRect::MakeLTRB(r.left / kBlock * kBlock, r.top / kBlock * kBlock,
                              (r.right + kBlock - 1) / kBlock * kBlock,
                              (r.bottom + kBlock - 1) / kBlock * kBlock);
    aligned.IntersectWith(frame_rect);
    if (!aligned.is_empty())
      blocks.AddRect(aligned);
  }
  for (DesktopRegion::Iterator it(blocks); !it.IsAtEnd(); it.Advance()) {
    const DesktopRect& r = it.rect();
    // Sized for this part only, but with the stride of the full frame, since both pointers go into
    // full frames.
    Differ differ(r.width(), r.height(), DesktopFrame::kBytesPerPixel,
                  current.stride());
    DesktopRegion part;
    differ.CalcDirtyRegion(last.GetFrameDataAtPos(r.top_left()),
                           current.GetFrameDataAtPos(r.top_left()), &part);
    // The differ counts from the corner of the part. For a part at (32, 32), its block (0, 0) to
    // (32, 32) becomes (32, 32) to (64, 64) in the frame.
    part.Translate(r.left(), r.top());
    region->AddRegion(part);
  }
}

void ScreenCapturerWinGdi::PrepareCaptureResources() {
  // Switch to the input desktop if it changed (a log-on or elevation
  // prompt came up or went away).
  std::unique_ptr<Desktop> input_desktop(Desktop::GetInputDesktop());
  // If the input desktop cannot be obtained, the thread stays on the one it has.
  if (input_desktop && !desktop_.IsSame(*input_desktop)) {
    has_contexts_ = false;
    // |desktop_| takes ownership of the released desktop.
    desktop_.SetThreadDesktop(input_desktop.release());
  }

  DesktopRect screen_rect =
      FromOs(nyx_os::CurrentDesktopGraphics()->GetVirtualScreenRect());
  if (!screen_rect.equals(desktop_dc_rect_))
    has_contexts_ = false;

  if (!has_contexts_) {
    has_contexts_ = true;
    desktop_dc_rect_ = screen_rect;
    // Frames of another desktop or layout are no base for comparison.
    queue_.Reset();
    // The keys are addresses of frames that the reset dropped. A new frame could be given the same
    // address and would otherwise be taken for the old contents.
    frame_ids_.clear();
    helper_.ClearInvalidRegion();
  }
}

// Returns false if the selected display is gone or has no area, if no frame can be created, or if
// the copy fails. Capture turns each of these into a null frame.
bool ScreenCapturerWinGdi::CaptureImage() {
  // Looked up for every capture, as the display may have moved, changed its size or disappeared
  // since it was selected.
  DesktopRect screen_rect =
      GetScreenRect(current_screen_id_, current_device_key_);
  if (screen_rect.is_empty())
    return false;

  DesktopSize size = screen_rect.size();
  if (!queue_.current_frame() || !queue_.current_frame()->size().equals(size)) {
    // The cast comes first so that the product is computed in size_t and not in int. A 3200 by
    // 1080 screen needs 13,824,000 bytes.
    size_t buffer_size = static_cast<size_t>(size.width()) * size.height() *
                         DesktopFrame::kBytesPerPixel;
    SharedMemory* shared_memory = callback_->CreateSharedMemory(buffer_size);
    DesktopFrameWin* frame =
        DesktopFrameWin::Create(size, shared_memory, nullptr);
    if (!frame)
      return false;
    queue_.ReplaceCurrentFrame(frame);
    // A new number for each new frame, never used again, so the graphics cannot mistake fresh
    // memory for a frame it has already filled.
    frame_ids_[queue_.current_frame()] = next_frame_id_++;
  }

  DesktopFrame* current = queue_.current_frame();
  nyx_os::DrawingTarget target = TargetOf(current, DesktopRect::MakeSize(size));
  target.content_id = frame_ids_[current];
  // After a reset there is no previous frame, and the target keeps its default previous id.
  auto previous = frame_ids_.find(queue_.previous_frame());
  if (previous != frame_ids_.end() && queue_.previous_frame())
    target.previous_content_id = previous->second;
  target.changes = &changes_;
  // Cleared so that an answer from the last capture cannot pass for one about this copy. |target|
  // keeps pointing to the same object.
  changes_ = nyx_os::ScreenChanges();
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  std::vector<nyx_os::WindowId> excluded(excluded_windows_.begin(),
                                         excluded_windows_.end());
  if (!graphics->CopyScreen(ToOs(screen_rect), capture_layered_windows_,
                            excluded, target)) {
    LOG(LS_WARNING) << "Failed to copy the screen: "
                    << graphics->GetLastError();
    return false;
  }

  // Needed only where the copy itself cannot leave windows out.
  if (!graphics->GetCapabilities().copy_excludes_windows &&
      !excluded_windows_.empty()) {
    RemoveExcludedWindows(screen_rect, current);
  }
  return true;
}

// Works in two passes: first the screen is copied again under every excluded window, then the
// layered windows lost by that are drawn back. Drawing them within the first loop would let the
// copy for a second, overlapping excluded window wipe them out again.
void ScreenCapturerWinGdi::RemoveExcludedWindows(const DesktopRect& screen_rect,
                                                 DesktopFrame* frame) {
  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  std::vector<nyx_os::WindowId> order;
  windows->EnumerateWindows(&order);

  struct Cover {
    nyx_os::WindowId window;
    DesktopRect rect;
  };
  std::vector<Cover> covers;
  static const std::vector<nyx_os::WindowId> kNone;

  for (WindowId excluded : excluded_windows_) {
    nyx_os::WindowId id = static_cast<nyx_os::WindowId>(excluded);
    nyx_os::Rect os_rect;
    if (!windows->IsWindow(id) || !windows->IsWindowVisible(id) ||
        !windows->GetWindowRect(id, &os_rect))
      continue;
    DesktopRect window_rect = FromOs(os_rect);
    // The screen under the window again, without layered windows: a
    // layered excluded window drops out.
    DesktopRect area = window_rect;
    area.IntersectWith(screen_rect);
    if (!area.is_empty()) {
      DesktopRect dest = area;
      // From desktop to frame coordinates: with the screen starting at x = -1280, an area at x =
      // -1200 goes to x = 80 in the frame.
      dest.Translate(-screen_rect.left(), -screen_rect.top());
      graphics->CopyScreen(ToOs(area), false, kNone, TargetOf(frame, dest));
    }
    // The layered windows above it that this second copy lost.
    for (nyx_os::WindowId above : order) {
      // The list runs from the topmost window down, so whatever follows the excluded window lies
      // below it and has covered nothing of it.
      if (above == id)
        break;
      nyx_os::Rect above_os;
      // Only layered windows need drawing back, as the others are still part of the second copy.
      // Minimized, disabled, child and shell windows are passed over.
      if (!windows->IsWindowVisible(above) || windows->IsIconic(above) ||
          !graphics->IsEnabled(above) || !graphics->IsLayered(above) ||
          graphics->IsChild(above) ||
          IsShellWindowClass(windows->GetWindowClass(above)) ||
          !windows->GetWindowRect(above, &above_os))
        continue;
      DesktopRect above_rect = FromOs(above_os);
      DesktopRect overlap = above_rect;
      overlap.IntersectWith(window_rect);
      if (overlap.is_empty())
        continue;
      // Keeps the full rectangle, not just the overlap, because the window's image is taken as a
      // whole later.
      covers.push_back({above, above_rect});
    }
  }

  for (const Cover& cover : covers) {
    // An excluded window may lie above another one and so end up in the list; drawing it back
    // would undo its removal. The state is asked for again because a window can close or hide in
    // the meantime.
    if (std::find(excluded_windows_.begin(), excluded_windows_.end(),
                  static_cast<WindowId>(cover.window)) !=
            excluded_windows_.end() ||
        !windows->IsWindow(cover.window) ||
        !windows->IsWindowVisible(cover.window))
      continue;
    // The window's own image, then the part of it inside the captured
    // rectangle into the frame.
    if (cover.rect.is_empty() || cover.rect.width() > 32767 ||
        cover.rect.height() > 32767)
      continue;
    BasicDesktopFrame image(cover.rect.size());
    // If the window gives no image, the frame keeps what the second copy put there.
    if (!graphics->CopyWindow(
            cover.window, 0, 0, true,
            TargetOf(&image, DesktopRect::MakeSize(cover.rect.size()))))
      continue;
    DesktopRect area = cover.rect;
    area.IntersectWith(screen_rect);
    if (area.is_empty())
      continue;
    // Where the visible part begins within the window's image. For a window at x = -1300 on a
    // screen starting at -1280, the first 20 columns are skipped and the rest lands at x = 0.
    DesktopVector src(area.left() - cover.rect.left(),
                      area.top() - cover.rect.top());
    DesktopRect dest = area;
    dest.Translate(-screen_rect.left(), -screen_rect.top());
    frame->CopyPixelsFrom(image, src, dest);
  }
}

}  // namespace webrtc

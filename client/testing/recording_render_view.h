/*
 * Stands in for the SDK's render views without drawing anything. Constructing RecordingRenderViews
 * installs it as the factory; create() then hands out views, and each view owns its renders by id.
 * Views and renders keep a plain pointer to the factory object and report through its record(), so
 * it must outlive them. The journal is guarded by a mutex and the counters are atomic, but the
 * render maps and the failure switches have no lock.
 */
#pragma once

// SDK render views for the video views' widget tests: every call on the
// factory, the views and their renders lands in one journal, in order
// ("create(1,gdi=0)", "CreateVideoRender(0,0,3,0,0,1,1)", "EnableCapture(1)",
// "StartRender(0)", "StopRender(0)", "DeleteVideoRender(0)", "destroy" ...).
// The journal and the frame counter may be used from render threads.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include <QString>
#include <QStringList>

#include "nyx/nyx_video_render.h"
#include "nyx/nyx_video_render_view.h"
#include "widgets/render_view_factory.h"

class RecordingRenderViews;

class RecordingRender : public vexo::nyx::IVideoRender {
 public:
  explicit RecordingRender(RecordingRenderViews* owner) : owner_(owner) {}
  ~RecordingRender() override = default;
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame*) override;
  int EnableCapture(bool enable) override;

  // Goes away with the render; the factory's own total keeps counting across deleted renders.
  std::atomic<int> frames{0};

 private:
  RecordingRenderViews* owner_;
};

class RecordingRenderView : public vexo::nyx::IVideoRenderView {
 public:
  explicit RecordingRenderView(RecordingRenderViews* owner) : owner_(owner) {}
  ~RecordingRenderView() override = default;

  vexo::nyx::IVideoRender* CreateVideoRender(unsigned id, unsigned z,
                                             int scaling, float l, float t,
                                             float r, float b) override;
  vexo::nyx::IVideoRender* CreateVideoRender(unsigned id, unsigned z, float l,
                                             float t, float r,
                                             float b) override {
    // Journaled once, in the seven-argument form with scaling 1: (0,0,0,0,1,1) reads
    // "CreateVideoRender(0,0,1,0,0,1,1)".
    return CreateVideoRender(id, z, 1, l, t, r, b);
  }
  int DeleteVideoRender(unsigned id) override;
  int StartRender(unsigned id) override;
  int StopRender(unsigned id) override;
  bool SetScalingType(unsigned id, int type) override;
  // A fixed answer: a type passed to SetScalingType is journaled but not stored.
  int GetScalingType(unsigned) override { return 3; }
  int UpdateSize() override;
  int SetBitmap(const void*, uint8_t, const void*, float, float, float,
                float) override {
    return 1004;
  }
  int Reserved(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t) override {
    return 1004;
  }
  int SetText(uint8_t, const char*, int, unsigned, unsigned, float, float,
              float, float) override {
    return 1004;
  }

  // The render a render thread may feed.
  RecordingRender* render(unsigned id) {
    // Null for an unknown id. The view keeps ownership, so the pointer holds only until
    // DeleteVideoRender or the view's destruction.
    auto it = renders_.find(id);
    return it == renders_.end() ? nullptr : it->second.get();
  }

 private:
  RecordingRenderViews* owner_;
  std::map<unsigned, std::unique_ptr<RecordingRender>> renders_;
};

// Installed as the views' factory while it lives.
class RecordingRenderViews : public RenderViewFactory {
 public:
  RecordingRenderViews() { setRenderViewFactory(this); }
  // Leaves no factory installed instead of restoring an earlier one, so two instances should not
  // overlap.
  ~RecordingRenderViews() override { setRenderViewFactory(nullptr); }

  vexo::nyx::IVideoRenderView* create(int id, void* window, bool fullScreen,
                                      bool useGdi) override {
    // Written before the failure check, so a refused attempt shows too. Id 1 with a window and
    // GDI, not full screen, gives "create(1,gdi=1,full=0,window=yes)".
    record(QString("create(%1,gdi=%2,full=%3,window=%4)")
               .arg(id)
               .arg(useGdi)
               .arg(fullScreen)
               .arg(window ? "yes" : "no"));
    if (failCreate)
      return nullptr;
    ++live;
    return new RecordingRenderView(this);
  }
  void destroy(vexo::nyx::IVideoRenderView* view) override {
    record("destroy");
    // A null view is journaled but not counted, which keeps the balance with create().
    if (view)
      --live;
    // The cast is unchecked: the view must come from this class's create().
    delete static_cast<RecordingRenderView*>(view);
  }

  void record(const QString& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_ << call;
  }
  QStringList journal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return journal_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Empties the journal only; the counters and failure switches keep their values.
    journal_.clear();
  }

  bool failCreate = false;
  // Makes CreateVideoRender return null after journaling the call; renders already made stay.
  bool failRender = false;
  // Views created and not yet destroyed; a failed create() does not count.
  std::atomic<int> live{0};
  // Pictures that reached any render of these views.
  std::atomic<int> frames{0};

 private:
  mutable std::mutex mutex_;
  QStringList journal_;
};

inline void RecordingRender::RenderFrame(const vexo::nyx::IVideoFrame*) {
  ++frames;
  ++owner_->frames;
}

inline int RecordingRender::EnableCapture(bool enable) {
  owner_->record(QString("EnableCapture(%1)").arg(enable));
  return 0;
}

inline vexo::nyx::IVideoRender* RecordingRenderView::CreateVideoRender(
    unsigned id, unsigned z, int scaling, float l, float t, float r, float b) {
  owner_->record(QString("CreateVideoRender(%1,%2,%3,%4,%5,%6,%7)")
                     .arg(id).arg(z).arg(scaling)
                     .arg(l).arg(t).arg(r).arg(b));
  if (owner_->failRender)
    return nullptr;
  // A repeated id gets its existing render back, frame count included; only a deleted id starts
  // afresh.
  auto& slot = renders_[id];
  if (!slot)
    slot = std::make_unique<RecordingRender>(owner_);
  return slot.get();
}

inline int RecordingRenderView::DeleteVideoRender(unsigned id) {
  owner_->record(QString("DeleteVideoRender(%1)").arg(id));
  // erase() returns the number removed, so a second delete of the same id yields 1011.
  return renders_.erase(id) ? 0 : 1011;
}

inline int RecordingRenderView::StartRender(unsigned id) {
  owner_->record(QString("StartRender(%1)").arg(id));
  // Checks only that the id exists; no running state is kept, so starting twice returns 0 both
  // times.
  return renders_.count(id) ? 0 : 1011;
}

inline int RecordingRenderView::StopRender(unsigned id) {
  owner_->record(QString("StopRender(%1)").arg(id));
  return renders_.count(id) ? 0 : 1011;
}

inline bool RecordingRenderView::SetScalingType(unsigned id, int type) {
  owner_->record(QString("SetScalingType(%1,%2)").arg(id).arg(type));
  return renders_.count(id) != 0;
}

inline int RecordingRenderView::UpdateSize() {
  owner_->record("UpdateSize");
  return 0;
}

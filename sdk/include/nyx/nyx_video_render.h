#pragma once

// Renderers of decoded video and the notice with which they announce their
// destruction to whoever holds them.

#include <string>
#include <vector>

#include "nyx/nyx_types.h"
#include "nyx/nyx_video_frame.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IMAnnotation;
class IRemoteCtrl;
class IVideoRender;

// Tells registered listeners, once, that the object is being destroyed.
// The listeners are not owned and must outlive their registration or
// remove themselves first. Not thread-safe: registration and destruction
// of one object happen on one thread at a time.
class NYXBASE_API DestroyNotify {
 public:
  class IListener {
   public:
    virtual void OnDestroy(DestroyNotify* source) = 0;

   protected:
    ~IListener() {}
  };

  DestroyNotify();
  DestroyNotify(const DestroyNotify& other);
  DestroyNotify& operator=(const DestroyNotify& other);

  // Both return 0: adding a listener twice keeps one entry, removing an
  // unknown one changes nothing.
  virtual int AddDestroyNotify(IListener* listener);
  virtual int RemoveDestroyNotify(IListener* listener);
  // Notifies the listeners in registration order. A listener may add or
  // remove listeners from OnDestroy; only those registered before the
  // destruction began are called.
  virtual ~DestroyNotify();

 protected:
  // Tells the listeners now, as the destructor would. A derived object calls
  // it first thing in its own destructor, so that whoever feeds it stops
  // before its parts go away; the destructor then finds nobody to tell.
  void NotifyDestroy();

 private:
  std::vector<IListener*> listeners_;
};

class NYXBASE_API IFirstFrameListener {
 public:
  IFirstFrameListener() {}
  IFirstFrameListener(const IFirstFrameListener&) {}
  IFirstFrameListener& operator=(const IFirstFrameListener&) { return *this; }

  virtual void onFirstFrame(IVideoRender* render) = 0;

 protected:
  virtual ~IFirstFrameListener();
};

// A renderer of the video of one medium. The operations with a body here
// answer 1004 ("function is not implemented") unless a renderer overrides
// them.
class NYXBASE_API IVideoRender : public DestroyNotify {
 public:
  IVideoRender();
  IVideoRender(const IVideoRender& other);
  IVideoRender& operator=(const IVideoRender& other);

  virtual void SetSize(int width, int height) = 0;
  virtual void RenderFrame(const IVideoFrame* frame) = 0;
  virtual int EnableCapture(bool enable);
  virtual int CaptureImage(const std::string& path, int quality);
  virtual int GetWindowId(WindowId& id) const;
  virtual int GetSize(int& width, int& height) const;
  virtual int SetAnnotation(IMAnnotation* annotation);
  virtual int GetAnnotation(IMAnnotation** annotation);
  virtual int setFirstFrameListener(IFirstFrameListener* listener);
  virtual int SetRemoteCtrlModule(IRemoteCtrl* remoteCtrl, std::string userId);
  virtual bool getIsGdiView();

  // Writes |frame| to |fileName|: a BMP when the name's last extension is
  // "bmp" in any case, else a JPEG of |quality| (1 to 100). 0 on success,
  // 1001 when encoding or writing failed, 1007 without memory, 1008 for no
  // frame, an empty name or a file that cannot be created.
  static int Save2Image(const IVideoFrame* frame,
                        const std::string& fileName,
                        int quality);

 protected:
  ~IVideoRender() override;
};

}  // namespace nyx
}  // namespace vexo

#include "src/nyxbase/peerconnection/audiomixer.h"

#include <algorithm>
#include <utility>

#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {

class AudioMixer::Input : public webrtc::MixerParticipant,
                          public webrtc::AudioFrameOutStream {
 public:
  Input(AudioMixer* mixer,
        const std::string& name,
        int32_t rate,
        int32_t channels)
      : mixer_(mixer), name_(name), converter_(rate, channels) {}
  ~Input() override {}

  void Write(const webrtc::AudioFrame& frame) override {
    std::lock_guard<std::mutex> lock(convert_mutex_);
    const int16_t* block = converter_.Convert(frame);
    if (block)
      mixer_->Push(this, block, converter_.blockSamples());
  }
  int32_t GetAudioFrame(int32_t, webrtc::AudioFrame*) override { return -1; }
  int32_t NeededSampleRate(int32_t) override { return converter_.rateHz(); }

  const std::string& name() const { return name_; }

  // Under the mixer's lock.
  std::deque<std::vector<int16_t>> queue;
  bool muted = false;

 private:
  AudioMixer* const mixer_;
  const std::string name_;
  std::mutex convert_mutex_;
  AudioBlockConverter converter_;
};

rtcbase::scoped_refptr<AudioMixer> AudioMixer::Create() {
  return new rtcbase::RefCountedObject<AudioMixer>();
}

AudioMixer::AudioMixer() = default;

AudioMixer::~AudioMixer() {
  uninit();
}

webrtc::MixerParticipant* AudioMixer::OutStream(
    const std::string& name,
    const vexo::nyx::AudioCodecInst* format) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = inputs_.find(name);
  if (it != inputs_.end())
    return it->second.get();
  if (!format)
    return nullptr;
  if (inputs_.empty()) {
    rate_ = format->plfreq;
    channels_ = format->channels;
  }
  std::unique_ptr<Input> input(new Input(this, name, rate_, channels_));
  Input* made = input.get();
  inputs_[name] = std::move(input);
  if (!thread_.joinable()) {
    stopping_ = false;
    thread_ = std::thread(&AudioMixer::Run, this);
  }
  return made;
}

void AudioMixer::muteStream(const std::string& name, bool mute) {
  RTLOG_THIS(LS_INFO) << "name=" << name << ", mute=" << mute;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = inputs_.find(name);
  if (it == inputs_.end())
    return;
  it->second->muted = mute;
  if (mute)
    it->second->queue.clear();
  wake_.notify_all();
}

void AudioMixer::uninit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
  }
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_.clear();
}

void AudioMixer::Push(Input* input, const int16_t* block, size_t samples) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || input->muted)
    return;
  input->queue.emplace_back(block, block + samples);
  // Far behind: the oldest block goes.
  if (input->queue.size() > 2 * kMaxQueuedBlocks)
    input->queue.pop_front();
  wake_.notify_all();
}

bool AudioMixer::ReadyLocked() const {
  bool any = false;
  bool all = true;
  size_t most = 0;
  for (const auto& entry : inputs_) {
    const Input& input = *entry.second;
    if (input.muted)
      continue;
    any = any || !input.queue.empty();
    all = all && !input.queue.empty();
    most = std::max(most, input.queue.size());
  }
  return any && (all || most >= kMaxQueuedBlocks);
}

void AudioMixer::Run() {
  std::vector<int32_t> sum;
  webrtc::AudioFrame frame;
  while (true) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || ReadyLocked(); });
      if (stopping_)
        return;
      sum.assign(std::min(static_cast<size_t>(std::max(rate_ / 100, 0) *
                                              std::max(channels_, 0)),
                          webrtc::AudioFrame::kMaxDataSizeSamples),
                 0);
      for (auto& entry : inputs_) {
        Input& input = *entry.second;
        if (input.muted || input.queue.empty())
          continue;
        const std::vector<int16_t>& block = input.queue.front();
        for (size_t i = 0; i < sum.size() && i < block.size(); ++i)
          sum[i] += block[i];
        input.queue.pop_front();
      }
    }
    frame.sample_rate_hz_ = rate_;
    frame.num_channels_ = channels_;
    frame.samples_per_channel_ = channels_ > 0 ? sum.size() / channels_ : 0;
    for (size_t i = 0; i < sum.size(); ++i) {
      frame.data_[i] = static_cast<int16_t>(
          std::min<int32_t>(32767, std::max<int32_t>(-32768, sum[i])));
    }
    // The taps are walked on a copy: one may be removed meanwhile.
    const std::vector<rtcbase::scoped_refptr<AudioDataListenerProxy>> taps =
        allProxies();
    for (auto& tap : taps)
      tap->WriteInternal(frame);
  }
}

}  // namespace rtcimp

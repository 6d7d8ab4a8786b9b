/*
 * Stands in for a sound device while a worker thread opens the real one. Calls that need a device
 * go through Device(), which waits for it; the rest go through Taken(), which gives null until the
 * worker is done, so they fall through. The worker writes only opened_ and done_, while device_ is
 * set on the calling side.
 */
#include "engine/audio/DeferredBackend.h"

#include "engine/audio/RecordingBackend.h"

namespace qe {

DeferredBackend::DeferredBackend(int channels, Opener open) : channels_(channels), open_(std::move(open)) {}

DeferredBackend::~DeferredBackend() {
  // The worker writes to members through this, so it must end before they are destroyed.
  if (worker_.joinable()) worker_.join();
}

void DeferredBackend::Start() const {
  if (begun_) return;
  begun_ = true;
  worker_ = std::thread([this] {
    opened_ = open_ ? open_() : nullptr;
    // Set after opened_, so a reader that sees true finds the result complete.
    done_.store(true, std::memory_order_release);
  });
}

AudioBackend& DeferredBackend::Device() const {
  if (!device_) {
    Start();
    // Start() does nothing if the worker is already running. The join makes opened_ readable here,
    // and device_ is non-null from then on, so this happens once.
    worker_.join();
    device_ = std::move(opened_);
    if (!device_) {
      // An opener that gave nothing: silence that still keeps time.
      auto silent = std::make_unique<RecordingBackend>(channels_);
      silent->SetRecording(false);
      device_ = std::move(silent);
    }
  }
  return *device_;
}

AudioBackend* DeferredBackend::Taken() const {
  if (!device_ && done_.load(std::memory_order_acquire)) Device();
  return device_.get();
}

AudioBackend* DeferredBackend::On(int channel) const {
  AudioBackend* d = Taken();
  return d && channel >= 0 && channel < d->ChannelCount() ? d : nullptr;
}

bool DeferredBackend::Play(const ChannelStart& start) {
  // On() does not wait, so the device is forced open first. If 32 channels were promised and the
  // device has 16, channel 20 returns false.
  Device();
  AudioBackend* d = On(start.channel);
  return d && d->Play(start);
}

void DeferredBackend::Stop(int channel) {
  if (AudioBackend* d = On(channel)) d->Stop(channel);
}
void DeferredBackend::Pause(int channel) {
  if (AudioBackend* d = On(channel)) d->Pause(channel);
}
void DeferredBackend::Resume(int channel) {
  if (AudioBackend* d = On(channel)) d->Resume(channel);
}
void DeferredBackend::SetGain(int channel, float gain) {
  if (AudioBackend* d = On(channel)) d->SetGain(channel, gain);
}
bool DeferredBackend::IsBusy(int channel) const {
  AudioBackend* d = On(channel);
  return d && d->IsBusy(channel);
}

void DeferredBackend::StopMusic() {
  if (AudioBackend* d = Taken()) d->StopMusic();
}
void DeferredBackend::PauseMusic() {
  if (AudioBackend* d = Taken()) d->PauseMusic();
}
void DeferredBackend::ResumeMusic() {
  if (AudioBackend* d = Taken()) d->ResumeMusic();
}
void DeferredBackend::SetMusicGain(float gain) {
  if (AudioBackend* d = Taken()) d->SetMusicGain(gain);
}
bool DeferredBackend::IsMusicBusy() const {
  AudioBackend* d = Taken();
  return d && d->IsMusicBusy();
}

void DeferredBackend::OnLevel(std::string_view parameter, float dB) {
  if (AudioBackend* d = Taken()) d->OnLevel(parameter, dB);
}

void DeferredBackend::Update(int64_t dtNanosReal) {
  if (AudioBackend* d = Taken()) d->Update(dtNanosReal);
}

}  // namespace qe

// Fader pairs and metering of a mixer window.
#include "host/win/mmresult.h"
#include "mixer/mixer_window.h"
#include "host/win/scope.h"
#include "mixer/window_helpers.h"

namespace mixer {

namespace {
// A fader made by cloning lays itself out at its first paint and then announces the position it
// already has. Nobody changed anything: that announcement must neither move a linked partner nor
// reach the card (else showing a window would level out every linked pair of the further cards).
bool AnnouncesItsFirstLayout(const controls::TSlider* fader) {
  return !fader->LaidOut() && fader->Knob()->Parent() != nullptr;
}
}  // namespace

void TMixerWindow::SliderChange(forms::TObject* sender) {
  auto* fader = dynamic_cast<controls::TSlider*>(sender);
  const TFaderMessages* messages = FaderMessages();
  if (!sendsFaderChanges_ || fader == nullptr || messages == nullptr || AnnouncesItsFirstLayout(fader)) return;
  // The partners moved and the positions read below are no changes of their own.
  const win::host::FlagScope sending(sendsFaderChanges_, false);
  if (!loadingFlag_ && fader->LinkCheck() != nullptr && fader->LinkCheck()->Checked()) LinkFaders(fader, nullptr);
  std::uint32_t pair = 0;
  ForEachSiblingFader(fader, pair, [messages](controls::TSlider*, std::uint32_t& value, controls::TSlider* sibling) {
    value = (value >> 16) | (std::uint32_t{messages->toDriver(sibling->Position())} << 16);
  });
  SendToChannel(fader->Number() - 1, messages->set, pair);
}

void TMixerWindow::chkLinkClick(forms::TObject* sender) {
  auto* box = dynamic_cast<forms::TCheckBox*>(sender);
  if (box != nullptr && box->Checked()) LinkFaders(nullptr, box->Parent());
}

void TMixerWindow::ReadFaders() {
  const TFaderMessages* messages = FaderMessages();
  if (!card::CardsPresent || messages == nullptr) return;
  const win::host::FlagScope reading(sendsFaderChanges_, false);
  ForEachFader(this, [this, messages](forms::TCustomForm*, controls::TSlider* fader) {
    SendToChannel(fader->Number() - 1, messages->get, volumeBlock_.Address());
    const std::uint16_t word = volumeBlock_.Word(fader->Number() % 2 == 1 ? 0 : 2);
    fader->SetPosition(messages->toPosition(word));
  });
}

namespace {

constexpr win::UINT kTickPeriod = 40;
constexpr win::UINT kPollPeriod = 100;

// The timer thread only posts; the user data is the window's handle.
void TickCallback(win::UINT timerId, win::UINT, win::DWORD_PTR user, win::DWORD_PTR, win::DWORD_PTR) {
  win::PostMessageA(static_cast<win::HWND>(user), WM_METER_TICK, timerId, 0);
}
}  // namespace

// The poll timer's user data is the window's poster. A poll still in the queue (the user-interface
// thread is busy, or waits for a card that does not answer) is the next one: no second is posted.
void TMixerWindow::PollCallback(win::UINT timerId, win::UINT, win::DWORD_PTR user, win::DWORD_PTR, win::DWORD_PTR) {
  auto* poster = reinterpret_cast<TPollPoster*>(user);
  if (poster->queued.exchange(true)) return;
  if (!win::PostMessageA(poster->window, WM_PEAK_POLL, timerId, 0)) poster->queued = false;
}

namespace {

}  // namespace

void TMixerWindow::StartMetering() {
  const TMeterMessages* messages = MeterMessages();
  if (metering_ || messages == nullptr) return;
  for (std::size_t i = 0; i < meterList_.size(); i += 2) SendToChannel(meterList_[i]->Tag(), messages->start, 0);
  metering_ = true;
  const auto window = static_cast<win::DWORD_PTR>(Handle());
  if (tickTimer_ == 0) tickTimer_ = win::timeSetEvent(kTickPeriod, kTickPeriod, TickCallback, window, win::TIME_PERIODIC);
  if (pollTimer_ == 0) {
    pollPoster_.window = Handle();
    pollPoster_.queued = false;
    pollTimer_ = win::timeSetEvent(kPollPeriod, kPollPeriod, PollCallback, reinterpret_cast<win::DWORD_PTR>(&pollPoster_),
                                   win::TIME_PERIODIC);
  }
}

void TMixerWindow::StopMetering() {
  const TMeterMessages* messages = MeterMessages();
  if (!metering_ || messages == nullptr) return;
  for (std::size_t i = 0; i < meterList_.size(); i += 2) SendToChannel(meterList_[i]->Tag(), messages->stop, 0);
  KillTimers();
  metering_ = false;
}

void TMixerWindow::KillTimers() {
  if (tickTimer_ != 0) win::timeKillEvent(tickTimer_);
  if (pollTimer_ != 0) win::timeKillEvent(pollTimer_);
  tickTimer_ = 0;
  pollTimer_ = 0;
}

void TMixerWindow::WMPeakPoll(forms::TMessage& message) {
  pollPoster_.queued = false;
  const TMeterMessages* messages = MeterMessages();
  if (messages != nullptr) {
    for (std::size_t i = 0; i + 1 < meterList_.size(); i += 2) {
      // A pair whose card did not answer (it hangs, or is gone) keeps the block as the pair
      // before left it: those are not its peaks, and its meters keep falling instead.
      if (SendToChannel(meterList_[i]->Tag(), messages->peaks, peakBlock_.Address()) != win::MMSYSERR_NOERROR) continue;
      meterList_[i]->SetLevel(static_cast<int>(peakBlock_.DWord(0)));
      meterList_[i + 1]->SetLevel(static_cast<int>(peakBlock_.DWord(4)));
    }
  }
  message.Result = 1;
}

void TMixerWindow::WMMeterTick(forms::TMessage& message) {
  for (controls::TLevelMeter* meter : meterList_) meter->Perform(WM_METER_TICK, message.WParam, message.LParam);
  message.Result = 1;
}

}  // namespace mixer

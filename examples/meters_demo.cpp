// Faders and level meters at work: four stereo pairs as the mixer windows lay them out, each
// with two level meters over two faders, a link box and two mute buttons. A programme signal at
// the faders' levels drives the meters on a 100 ms peak poll and a 40 ms meter tick (multimedia
// timers that post to the form), and the fourth pair's faders move by themselves.
//
//   meters_demo [--screenshot PATH]
//
// With --screenshot the program runs two seconds of metering without waiting, writes the form to
// PATH as a PNG file and ends (works headless with QT_QPA_PLATFORM=offscreen).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "host/forms/forms.h"
#include "host/forms/host.h"
#include "host/forms/panel.h"

using namespace forms;
using namespace controls;

namespace {

constexpr win::UINT WM_PEAK_POLL = win::WM_USER + 101;
constexpr int kPairs = 4;
constexpr int kColumnStep = 78;

class TfrmMetersDemo : public TForm {
 public:
  explicit TfrmMetersDemo(TComponent* owner);
  ~TfrmMetersDemo() override;

  // Metering on the multimedia timers once shown (off: the caller polls and ticks).
  bool RunTimers = true;

  // One peak poll: every meter gets the level of its channel's signal.
  void PollPeaks();
  // One meter tick, handed to every meter in order.
  void TickMeters();

 protected:
  void WndProc(TMessage& message) override;

 private:
  template <typename T>
  T* Make(TWinControl* parent, int left, int top) {
    T* c = new T(this);
    c->SetParent(parent);
    c->SetLeft(left);
    c->SetTop(top);
    return c;
  }
  void ScaleLabel(TWinControl* parent, int left, int top, const std::string& text);
  void SliderChange(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);

  TPanel* pnMeters;
  TPanel* pnSliders;
  std::vector<TLevelMeter*> meters;  // left and right meter of each pair, pair by pair
  std::vector<TSlider*> sliders;     // the same order
  std::vector<TExtCheckBox*> links;
  std::vector<TExtSpeedButton*> mutes;
  bool linking = false;
  win::UINT tickTimer = 0;
  win::UINT pollTimer = 0;
  int polls = 0;
};

// The timers' callbacks run on the host's timer thread and only post to the form.
void PostTick(win::UINT timer, win::UINT, win::DWORD_PTR form, win::DWORD_PTR, win::DWORD_PTR) {
  win::PostMessageA(static_cast<win::HWND>(form), WM_METER_TICK, timer, 0);
}
void PostPoll(win::UINT timer, win::UINT, win::DWORD_PTR form, win::DWORD_PTR, win::DWORD_PTR) {
  win::PostMessageA(static_cast<win::HWND>(form), WM_PEAK_POLL, timer, 0);
}

TfrmMetersDemo::TfrmMetersDemo(TComponent* owner) : TForm(owner) {
  BeginLoading();
  SetName("frmMetersDemo");
  SetCaption("Pegel und Regler");
  SetBorderStyle(bsSingle);
  SetClientWidth(2 + kPairs * kColumnStep + 4);
  SetClientHeight(372);

  pnMeters = Make<TPanel>(this, 2, 2);
  pnMeters->SetName("pnMeters");
  pnMeters->SetWidth(kPairs * kColumnStep + 4);
  pnMeters->SetHeight(180);
  pnSliders = Make<TPanel>(this, 2, 186);
  pnSliders->SetName("pnSliders");
  pnSliders->SetWidth(kPairs * kColumnStep + 4);
  pnSliders->SetHeight(184);

  for (int pair = 0; pair < kPairs; ++pair) {
    const int x = 4 + pair * kColumnStep;
    auto* meterColumn = Make<TPanel>(pnMeters, x, 2);
    meterColumn->SetBounds(x, 2, 53, 176);
    meterColumn->SetBevelOuter(bvLowered);
    for (int side = 0; side < 2; ++side) {
      auto* meter = Make<TLevelMeter>(meterColumn, 6 + side * 22, 6);
      meter->SetName("LvMeter" + std::to_string(pair * 2 + side + 1));
      meter->SetTag(pair * 2 + side);
      meter->SetHeight(163);
      meter->SetLumiHeight(5);
      meter->SetNumLumisRed(1);
      meter->SetNumLumisOrange(12);
      meter->SetTimerInterval(40);
      meter->SetLevelMaxHold(3000);
      meters.push_back(meter);
    }
    const char* scale[] = {"0", "-5", "-10", "-20", "-30", "-40", "-60"};
    const int heights[] = {3, 24, 48, 96, 128, 144, 156};
    for (int i = 0; i < 7; ++i) ScaleLabel(pnMeters, x + 55, heights[i], scale[i]);

    auto* sliderColumn = Make<TPanel>(pnSliders, x, 2);
    sliderColumn->SetBounds(x, 2, 53, 178);
    sliderColumn->SetBevelOuter(bvLowered);
    for (int side = 0; side < 2; ++side) {
      const int number = pair * 2 + side + 1;
      auto* slider = Make<TSlider>(sliderColumn, 12 + side * 24, 12);
      slider->SetName("Slider" + std::to_string(number));
      slider->SetHeight(112);
      slider->SetWidth(4);
      slider->SetMax(32767);
      slider->SetPosition(32767 - 3000 * number);
      slider->SetBtnHeight(26);
      slider->SetBtnWidth(18);
      slider->SetMoveRestriction(6);
      slider->SetNumber(number);
      slider->OnChange = [this](TObject* s) { SliderChange(s); };
      sliders.push_back(slider);

      auto* mute = Make<TExtSpeedButton>(sliderColumn, 4 + side * 24, 134);
      mute->SetName("Mute" + std::to_string(number));
      mute->SetWidth(20);
      mute->SetHeight(16);
      mute->SetAllowAllUp(true);
      mute->SetGroupIndex(side + 1);
      mute->SetCaption("M");
      mute->SetCaptionEnglish("M");
      mute->SetCaptionGerman("M");
      mute->SetHintEnglish("Mute");
      mute->SetHintGerman("Stumm");
      mutes.push_back(mute);
    }
    auto* link = Make<TExtCheckBox>(sliderColumn, 14, 154);
    link->SetName("chkLink" + std::to_string(pair * 2 + 1) + std::to_string(pair * 2 + 2));
    link->SetWidth(30);
    link->SetHeight(17);
    link->SetCaption(std::to_string(pair + 1));
    link->SetCaptionEnglish("Link");
    link->SetCaptionGerman(std::to_string(pair + 1));
    link->SetChecked(pair != 3);
    links.push_back(link);

    const char* dB[] = {"22.5", "15", "10", "5", "0"};
    const int dBHeights[] = {10, 44, 66, 89, 112};
    for (int i = 0; i < 5; ++i) ScaleLabel(pnSliders, x + 55, dBHeights[i], dB[i]);
  }
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  EndLoading();
}

TfrmMetersDemo::~TfrmMetersDemo() {
  if (tickTimer != 0) win::timeKillEvent(tickTimer);
  if (pollTimer != 0) win::timeKillEvent(pollTimer);
}

void TfrmMetersDemo::ScaleLabel(TWinControl* parent, int left, int top, const std::string& text) {
  auto* label = Make<TExtLabel>(parent, left, top);
  label->Font()->SetHeight(-9);
  label->SetCaptionEnglish(text);
  label->SetCaptionGerman(text);
}

void TfrmMetersDemo::SliderChange(TObject* sender) {
  auto* slider = static_cast<TSlider*>(sender);
  if (linking) return;
  const int index = slider->Number() - 1;
  if (!links[static_cast<size_t>(index / 2)]->Checked()) return;
  linking = true;
  sliders[static_cast<size_t>(index ^ 1)]->SetPosition(slider->Position());
  linking = false;
}

void TfrmMetersDemo::FormShow(TObject*) {
  if (!RunTimers) return;
  const auto self = static_cast<win::DWORD_PTR>(Handle());
  tickTimer = win::timeSetEvent(40, 40, &PostTick, self, win::TIME_PERIODIC);
  pollTimer = win::timeSetEvent(100, 100, &PostPoll, self, win::TIME_PERIODIC);
}

void TfrmMetersDemo::FormClose(TObject*, TCloseAction&) {
  win::timeKillEvent(tickTimer);
  win::timeKillEvent(pollTimer);
  tickTimer = pollTimer = 0;
}

void TfrmMetersDemo::PollPeaks() {
  ++polls;
  // The fourth pair's faders sweep slowly by themselves.
  const double sweep = 0.5 + 0.45 * std::sin(polls * 0.08);
  sliders[6]->SetPosition(static_cast<int>(32767 * sweep));
  sliders[7]->SetPosition(static_cast<int>(32767 * (1 - sweep)));
  for (size_t channel = 0; channel < meters.size(); ++channel) {
    // A lively programme: a slow swell and a fast flicker, each channel in its own phase.
    const double t = polls * 0.1 + static_cast<double>(channel) * 0.7;
    const double envelope = 0.55 + 0.3 * std::sin(t * 1.3) + 0.15 * std::sin(t * 7.1);
    const double gain = static_cast<double>(sliders[channel]->Position()) / sliders[channel]->Max();
    const bool muted = mutes[channel]->Down();
    meters[channel]->SetLevel(muted ? 0 : static_cast<int>(32767 * envelope * gain));
  }
}

void TfrmMetersDemo::TickMeters() {
  for (TLevelMeter* meter : meters) meter->Perform(WM_METER_TICK, 0, 0);
}

void TfrmMetersDemo::WndProc(TMessage& message) {
  if (message.Msg == WM_METER_TICK) {
    TickMeters();
    return;
  }
  if (message.Msg == WM_PEAK_POLL) {
    PollPeaks();
    return;
  }
  TForm::WndProc(message);
}

}  // namespace

int main(int argc, char** argv) {
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];
  }

  Application()->Initialize();
  Application()->SetTitle("Meters demo");
  TfrmMetersDemo* form = nullptr;
  Application()->CreateForm(form);
  if (screenshot.empty()) {
    Application()->Run();
    return 0;
  }

  // Two seconds of metering without waiting: a poll every 100 ms and a tick every 40 ms.
  form->RunTimers = false;
  form->Show();
  for (int ms = 40; ms <= 2000; ms += 20) {
    if (ms % 100 == 0) form->PollPeaks();
    if (ms % 40 == 0) form->TickMeters();
  }
  Application()->ProcessMessages();
  return forms::host::SaveFormPng(form, screenshot) ? 0 : 1;
}

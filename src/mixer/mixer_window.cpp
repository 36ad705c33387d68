// The life of a mixer window: creation, show, close, destroy, and its message dispatch.
#include "mixer/mixer_window.h"

#include <string>

#include "host/win/mmresult.h"
#include "mixer/accessible_names.h"
#include "mixer/program_links.h"
#include "settings/form_state.h"

namespace mixer {

namespace {
// The automatic section: the window's caption alone, its Tag -1 components and its geometry.
constexpr const char* kAutomaticSection = "";
constexpr std::int32_t kAutomaticMask = -1;
}  // namespace

// The family is copied, while the height limit is bound by reference to the kind's static, so
// every window of the kind writes the same int. The events call the virtual methods, so a window's
// overrides run.
TMixerWindow::TMixerWindow(forms::TComponent* owner, const TMixerFamily& family, int& kindHeightLimit)
    : forms::TForm(owner), family_(family), kindHeightLimit_(kindHeightLimit) {
  OnCreate = [this](forms::TObject* sender) { FormCreate(sender); };
  OnShow = [this](forms::TObject* sender) { FormShow(sender); };
  OnClose = [this](forms::TObject* sender, forms::TCloseAction& action) { FormClose(sender, action); };
}

void TMixerWindow::FormCreate(forms::TObject*) { CreateMixerWindow(); }

// Handles are opened first. The height limit is taken from the design before clones widen
// anything. The meter list is built after cloning so that it includes the clones. The ready flag
// comes last, so a failure on the way leaves it at 0, and fader changes are only sent from then
// on.
void TMixerWindow::CreateMixerWindow() {
  if (MixerIcon != 0) SetIcon(MixerIcon);
  // E.g. 2 cards of 8 channels give 16 handles, opened for cards 0 to CardCount - 1 and channels 0
  // to channelsPerCard - 1.
  handleCount_ = card::CardCount * family_.channelsPerCard;
  card::OpenControlSet(Handle(), family_.kind, family_.direction, handles_, 0, card::CardCount - 1, 0,
                       family_.channelsPerCard - 1);
  kindHeightLimit_ = Height();
  CloneCards();
  GiveFadersLinkBoxes();
  if (MeterMessages() != nullptr) BuildMeterList();
  if (FaderMessages() != nullptr) volumeBlock_.Allocate(4);
  if (MeterMessages() != nullptr) peakBlock_.Allocate(8);
  AllocateBlocks();
  NameForAssistiveTechnology(this);
  readyFlag_ = -1;
  sendsFaderChanges_ = true;
}

void TMixerWindow::CloneCards() {
  const std::vector<TCardContainer> containers = CardContainers();
  // Card 0 is the design itself, so cloning starts at 1. Each pass widens the container by
  // cardStep and places the copies cardStep * b to the right: with the analog step of 312, card b
  // = 2 lands at +624. cardBeingCloned_ gives RenameClone and RenumberLabel their b.
  for (int b = 1; b < card::CardCount; ++b) {
    cardBeingCloned_ = b;
    for (const TCardContainer& c : containers) {
      c.container->SetWidth(c.container->Width() + family_.cardStep);
      CloneComponents(c.container, c.container, family_.cardStep * b, 0, this, c.callback);
    }
  }
}

// A fader without a link box and with a parent gets the first check box found among its column's
// controls; faders that already have one are left alone.
void TMixerWindow::GiveFadersLinkBoxes() {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* fader = dynamic_cast<controls::TSlider*>(Components(i));
    if (fader == nullptr || fader->LinkCheck() != nullptr || fader->Parent() == nullptr) continue;
    forms::TWinControl* column = fader->Parent();
    for (int k = 0; k < column->ControlCount(); ++k) {
      if (auto* box = dynamic_cast<forms::TCheckBox*>(column->Controls(k))) {
        fader->SetLinkCheck(box);
        break;
      }
    }
  }
}

// Every TLevelMeter among the window's components, clones included, in component order.
void TMixerWindow::BuildMeterList() {
  meterList_.clear();
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* meter = dynamic_cast<controls::TLevelMeter*>(Components(i))) meterList_.push_back(meter);
  }
}

bool TMixerWindow::RenameClone(forms::TControl* clone) {
  // With 8 channels per card and b = 1, share is 8: fader number 3 becomes 11 and is named
  // "Slider11", and a meter's Tag 2 becomes 10.
  const int share = family_.channelsPerCard * cardBeingCloned_;
  if (auto* fader = dynamic_cast<controls::TSlider*>(clone)) {
    fader->SetNumber(fader->Number() + share);
    fader->SetName("Slider" + std::to_string(fader->Number()));
    return true;
  }
  if (auto* meter = dynamic_cast<controls::TLevelMeter*>(clone)) {
    meter->SetTag(meter->Tag() + share);
    return true;
  }
  if (auto* box = dynamic_cast<forms::TCheckBox*>(clone)) {
    // The first cloned box, n = 1, is named "chkLink910", the second "chkLink1112", continuing
    // after the design's chkLink78.
    const int n = ++linkBoxCount_;
    box->SetName("chkLink" + std::to_string(2 * n + 7) + std::to_string(2 * n + 8));
    return true;
  }
  return false;
}

// E.g. Tag 3 on card b = 1 with 8 channels per card becomes 11 with caption "11".
void TMixerWindow::RenumberLabel(forms::TControl* clone) {
  clone->SetTag(clone->Tag() + family_.channelsPerCard * cardBeingCloned_);
  clone->SetCaption(std::to_string(clone->Tag()));
}

// ReadFromCard runs after the automatic section is loaded, so the controls end up showing the
// card's state. Metering starts only if the loaded state left the meter section visible.
void TMixerWindow::FormShow(forms::TObject*) {
  settings::LoadFormState(this, settings::kSettingsFileName, kAutomaticSection, kAutomaticMask, true);
  ReadFromCard();
  if (MeterMessages() != nullptr && MeterSectionVisible()) StartMetering();
  // The load sets the panel's visibility without the layout; the toggle redoes it properly.
  if (!CheckPanel()->Visible()) {
    CheckPanel()->Show();
    CheckPanelToggle();
  }
  // The extras are added only once: the control window may call FormShow again, and a second pass
  // would add the entries twice.
  if (systemMenu_ == 0) {
    systemMenu_ = AddSystemMenuExtras(CheckPanel(), InfoBox ? InfoBox() : nullptr, false);
    if (family_.namedSettings) AddSettingsMenuItems(systemMenu_);
  }
}

void TMixerWindow::FormClose(forms::TObject*, forms::TCloseAction&) {
  // A window whose creation failed never loaded its section: saving would put the design's state
  // in place of the user's.
  if (Ready()) settings::SaveFormState(this, settings::kSettingsFileName, kAutomaticSection, kAutomaticMask, true);
  StopMetering();
  // The owner learns which window closed from the handle in lParam; the message is posted, so it
  // is handled after the close has returned.
  if (auto* controlWindow = dynamic_cast<forms::TWinControl*>(Owner())) {
    win::PostMessageA(controlWindow->Handle(), WM_MIXER_CLOSED, 0, static_cast<win::LPARAM>(Handle()));
  }
}

// The base DoDestroy runs first, which includes the window's own OnDestroy. Then the timers are
// killed before the handles close and the blocks are freed.
void TMixerWindow::DoDestroy() {
  forms::TForm::DoDestroy();
  KillTimers();
  card::CloseControlSet(family_.direction, handleCount_, handles_);
  volumeBlock_.Free();
  peakBlock_.Free();
}

// Any index outside 0 to 31 answers 0, the same as a handle that was never opened.
card::TControlHandle TMixerWindow::ControlHandle(int channel) const {
  return channel >= 0 && channel < kMaxChannels ? handles_[static_cast<std::size_t>(channel)] : 0;
}

// A channel whose handle is 0 gets MMSYSERR_INVALHANDLE without any call to the driver.
std::uint32_t TMixerWindow::SendToChannel(int channel, win::UINT message, std::uintptr_t dw1) const {
  const card::TControlHandle handle = ControlHandle(channel);
  return handle != 0 ? card::SendControlMessage(family_.direction, handle, message, dw1) : win::MMSYSERR_INVALHANDLE;
}

// These four messages are handled here and do not reach TForm; every other message goes to the
// base.
void TMixerWindow::WndProc(forms::TMessage& message) {
  switch (message.Msg) {
    case win::WM_GETMINMAXINFO:
      WMGetMinMaxInfo(message);
      return;
    case win::WM_SYSCOMMAND:
      WMSysCommand(message);
      return;
    case WM_METER_TICK:
      WMMeterTick(message);
      return;
    case WM_PEAK_POLL:
      WMPeakPoll(message);
      return;
    default:
      forms::TForm::WndProc(message);
  }
}

}  // namespace mixer

#pragma once
// The mixer window base: what the five mixer windows share. A window's design holds the first
// card's controls; the base opens the window's control handles on every card, clones the card
// containers for every further card, links the fader pairs, keeps the meter list and the
// driver-shared blocks, and runs show, close, destroy, the check-panel toggle, the sections, the
// size limits, metering on two multimedia timers and the system menu.
//
// A window (one class per window, derived from TMixerWindow) supplies:
//   - its family (TMixerFamily: handle kind and direction, channels per card, card step, minimum
//     tracking width, named settings or not) and the height limit of its kind (a static member of
//     the window's class, shared by all its windows), given to the constructor;
//   - its design, built in its constructor between BeginLoading and EndLoading (BuildDesign of
//     design_table.h), including every fader's OnChange (SliderChange) and every link box's
//     OnClick (chkLinkClick), so that the clones carry them;
//   - the overrides under "What a window supplies" below: its card containers with their clone
//     callbacks, the check-box panel and the main panel, its full width, its fader and meter
//     messages, its own blocks and how it reads the card when shown.
// The base sets OnCreate, OnShow and OnClose to FormCreate, FormShow and FormClose; a window
// overrides those only to add steps. Destroying the window (Free) kills its timers, closes its handles and frees its
// blocks after the window's own OnDestroy.
//
// Everything runs on the user-interface thread; the timer callbacks only post. Whether fader
// changes are sent and the loading flag are re-entrancy flags on that thread, restored by scope
// objects.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "card/card_tables.h"
#include "controls/levelmeter.h"
#include "controls/slider.h"
#include "host/forms/checkbox.h"
#include "host/forms/forms.h"
#include "host/forms/label.h"
#include "host/forms/panel.h"
#include "host/win/scope.h"
#include "mixer/form_utils.h"
#include "mixer/mixer_messages.h"
#include "mixer/shared_block.h"

namespace mixer {

// The constants of a family of windows.
struct TMixerFamily {
  card::TControlKind kind;    // the devices the handles are opened on
  card::TDirection direction; // wave-in or wave-out handles
  int channelsPerCard;        // handles per card; a channel index is card * channelsPerCard + channel
  int cardStep;               // how far right each further card stands, and how much a container widens
  int minTrackWidth;          // the smallest width the user can give the window
  bool namedSettings;         // settings entries (commands 1 and 2) in the system menu
};

inline constexpr TMixerFamily kAnalogInFamily{card::TControlKind::Analog, card::TDirection::In, 8, 312, 174, true};
inline constexpr TMixerFamily kAnalogOutFamily{card::TControlKind::Analog, card::TDirection::Out, 8, 312, 174, true};
inline constexpr TMixerFamily kSpdifInFamily{card::TControlKind::Spdif, card::TDirection::In, 2, 95, 90, false};
inline constexpr TMixerFamily kSpdifOutFamily{card::TControlKind::Spdif, card::TDirection::Out, 2, 95, 90, false};

// The messages and scale of a window's fader pairs.
struct TFaderMessages {
  win::UINT set;                            // first parameter: the pair value
  win::UINT get;                            // first parameter: the volume block's address
  std::uint16_t (*toDriver)(int position);  // a fader position as the driver's 16-bit word
  int (*toPosition)(std::uint16_t value);   // a word read from the driver as a fader position
};

// The metering messages of a window's meter pairs (sent on the handle of the left meter's Tag).
struct TMeterMessages {
  win::UINT start;
  win::UINT stop;
  win::UINT peaks;  // first parameter: the peak block's address; two 32-bit peaks come back
};

// A card container, cloned onto itself for every further card, and the callback that numbers and
// names its clones.
struct TCardContainer {
  forms::TWinControl* container;
  TCloneCallback callback;
};

// A section that a section check box shows and hides: height h; the sections below it move by h.
struct TSection {
  forms::TControl* panel;
  int height;
  std::vector<forms::TControl*> below;
};

// Room for four cards of eight channels.
inline constexpr int kMaxChannels = 32;

class TMixerWindow : public forms::TForm {
 public:
  // kindHeightLimit: the height limit of the window's kind, which all its windows share.
  TMixerWindow(forms::TComponent* owner, const TMixerFamily& family, int& kindHeightLimit);
  const char* ClassName() const override { return "TMixerWindow"; }

  // ---- What the control window uses ----

  // -1 once creation has run to its end; 0 before, and for ever when creation failed.
  std::int32_t ReadyFlag() const { return readyFlag_; }
  bool Ready() const { return readyFlag_ != 0; }
  // Set while a named section is being loaded: faders then do not carry a change over to their
  // linked partner (and the window's own handlers that test it act accordingly).
  bool LoadingFlag() const { return loadingFlag_; }
  void SetLoadingFlag(bool loading) { loadingFlag_ = loading; }
  // The loading flag set to `loading` until the scope object ends; then it has its value of before.
  [[nodiscard]] win::host::FlagScope LoadingScope(bool loading = true) { return win::host::FlagScope(loadingFlag_, loading); }
  // The check-box panel (pnChecks) at the bottom of the window.
  forms::TPanel* CheckPanel() const { return ChecksPanel(); }
  // Hides a visible check-box panel (the window shrinks by its height) or shows a hidden one.
  void CheckPanelToggle();
  // Creation steps (CreateMixerWindow); a window that overrides it calls this one.
  virtual void FormCreate(forms::TObject* sender);
  // Show steps: the automatic section, the card's state, metering, the check-panel fix-up, the
  // system menu. Runs when the window is shown; the control window also calls it directly.
  virtual void FormShow(forms::TObject* sender);
  // Saves the automatic section, stops metering and tells the control window (the owner) with
  // WM_MIXER_CLOSED. The window is only hidden. A window that is not ready saves nothing.
  virtual void FormClose(forms::TObject* sender, forms::TCloseAction& action);

  // ---- The fader pair and the meters, for the window's handlers ----

  // Every fader's OnChange: sends the pair value (left fader in the low word), moving a linked
  // partner first unless the loading flag is set. Does nothing while fader changes are not sent.
  void SliderChange(forms::TObject* sender);
  // Every link box's OnClick: when checked, the pair's faders take the first fader's position.
  void chkLinkClick(forms::TObject* sender);
  // Reads every fader's level from the card (only when cards are present); sends nothing.
  void ReadFaders();
  void StartMetering();
  void StopMetering();
  // A section check box's work after its UpdateSystemMenuItem: shows or hides the section, moves
  // the sections below, and grows or shrinks the main panel, the height limit and the window. The
  // main panel is shown again when a section appears in it, and hidden when none of the
  // SectionPanels is visible any more. A section that is the main panel itself shows or hides
  // just that panel. Metering is the caller's business.
  void ShowSection(const TSection& section, bool show);

  // ---- State, for the window's handlers and for tests ----

  const TMixerFamily& Family() const { return family_; }
  // True once creation is through, except while a fader's change is sent (its partners move) and
  // while the faders are read from the card: a fader's change then reaches the card.
  bool SendsFaderChanges() const { return sendsFaderChanges_; }
  int HeightLimit() const { return kindHeightLimit_; }
  card::TControlHandle ControlHandle(int channel) const;
  // Sends a driver message on the handle of a channel index and answers the driver's result;
  // nothing is sent for a channel out of range (MMSYSERR_INVALHANDLE).
  std::uint32_t SendToChannel(int channel, win::UINT message, std::uintptr_t dw1) const;
  const std::vector<controls::TLevelMeter*>& MeterList() const { return meterList_; }
  bool Metering() const { return metering_; }
  win::UINT TickTimer() const { return tickTimer_; }
  win::UINT PollTimer() const { return pollTimer_; }
  int CardBeingCloned() const { return cardBeingCloned_; }
  int LinkBoxCount() const { return linkBoxCount_; }
  win::HMENU SystemMenu() const { return systemMenu_; }
  const TSharedBlock& VolumeBlock() const { return volumeBlock_; }
  const TSharedBlock& PeakBlock() const { return peakBlock_; }

 protected:
  // ---- What a window supplies ----

  // The card containers in the order in which they are cloned.
  virtual std::vector<TCardContainer> CardContainers() = 0;
  virtual forms::TPanel* ChecksPanel() const = 0;
  // The panel above the check-box panel that holds the sections (grpGround, grpInput, pnGround).
  virtual forms::TWinControl* MainPanel() const = 0;
  // The sections inside the main panel; when none is visible the main panel hides.
  virtual std::vector<forms::TControl*> SectionPanels() const { return {}; }
  // The width of all card panels: the largest width and the maximised width.
  virtual int FullWidth() const = 0;
  // Null for a window without faders / meters.
  virtual const TFaderMessages* FaderMessages() const { return nullptr; }
  virtual const TMeterMessages* MeterMessages() const { return nullptr; }
  // Creation step 6: the window's own driver-shared blocks (the base allocates the 4-byte volume
  // block for faders and the 8-byte peak block for meters).
  virtual void AllocateBlocks() {}
  // Show step 2: read the card's state into the controls.
  virtual void ReadFromCard() {}
  // Show step 3: whether the meter section is visible (then metering starts).
  virtual bool MeterSectionVisible() const { return false; }

  // ---- What the base gives a window ----

  // Creation steps 1 to 7: icon and handles (a handle that cannot be opened raises the silent
  // abort and the ready flag stays 0), height limit, clones, link boxes, meter list, blocks,
  // ready flag, and from then on fader changes are sent.
  void CreateMixerWindow();
  // The renaming every analog clone callback shares, for b = the card being cloned: a fader's
  // Number += channelsPerCard * b and name "Slider<Number>"; a level meter's Tag +=
  // channelsPerCard * b; a check box (link box) named "chkLink<2n+7><2n+8>" after the link-box
  // count n has grown by 1. Other controls stay as they are. Answers whether it renamed.
  bool RenameClone(forms::TControl* clone);
  // The number-label rule: Tag += channelsPerCard * b, the caption the new Tag in decimal.
  void RenumberLabel(forms::TControl* clone);

  void WndProc(forms::TMessage& message) override;
  void DoDestroy() override;

 private:
  void WMGetMinMaxInfo(forms::TMessage& message);
  void WMSysCommand(forms::TMessage& message);
  void WMMeterTick(forms::TMessage& message);
  void WMPeakPoll(forms::TMessage& message);
  static void PollCallback(win::UINT timerId, win::UINT, win::DWORD_PTR user, win::DWORD_PTR, win::DWORD_PTR);
  void GrowBy(int height);
  void KillTimers();
  void CloneCards();
  void GiveFadersLinkBoxes();
  void BuildMeterList();

  const TMixerFamily family_;
  int& kindHeightLimit_;
  std::array<card::TControlHandle, kMaxChannels> handles_{};
  int handleCount_ = 0;
  std::int32_t readyFlag_ = 0;
  bool loadingFlag_ = false;
  bool sendsFaderChanges_ = false;
  int cardBeingCloned_ = 0;
  int linkBoxCount_ = 0;
  win::HMENU systemMenu_ = 0;
  TSharedBlock volumeBlock_;
  TSharedBlock peakBlock_;
  std::vector<controls::TLevelMeter*> meterList_;
  bool metering_ = false;
  win::UINT tickTimer_ = 0;
  win::UINT pollTimer_ = 0;
  // The poll timer's user data: it posts a peak poll only while none is waiting in the queue, so
  // that polls do not pile up behind a driver message that is slow to come back.
  struct TPollPoster {
    win::HWND window = 0;
    std::atomic<bool> queued{false};
  } pollPoster_;
};

}  // namespace mixer

/*
 * Builds one card's settings dialog from a design table and shows that card's configuration entry
 * in its controls. The constructor copies the chosen entry into edit_, which the controls read and
 * change; record_ refers to the caller's whole record, so the caller must keep it alive as long as
 * the dialog. Creation runs in a fixed order: controls from the table, event handlers, end of
 * loading, accessible names, caption, then ShowEntry. Because handlers are connected before
 * ShowEntry, the values it loads run through the same handlers as a user's changes. The destructor
 * clears the flag behind alive_.
 */
#include "config/dlg_config.h"

#include <string>
#include <vector>

#include "mixer/design_table.h"
#include "mixer/window_looks.h"

namespace config {

namespace {

using F = TConfigField;

// 225 + 225·256 + 225·65536 = 14803425, the value the static_assert checks against RGB(225, 225,
// 225).
constexpr forms::TColor kPanelGrey = 14803425;  // red, green and blue 225
static_assert(kPanelGrey == forms::RGB(225, 225, 225));

// The latency bar and its scale: a label under every tenth millisecond (and the first).
constexpr int kBarLeft = 12;
// The same width is used for the bar's row in the design and for placing the scale labels, so the
// two stay aligned.
constexpr int kBarWidth = 366;
// The thumb's centre at Min and at Max sits this many pixels inside the bar's edges, so positions
// 1 to 100 span the width minus twice this margin.
constexpr int kBarThumbMargin = 11;  // from the bar's edge to the thumb's centre at Min and Max
// The bar's row starts at 54 and is 26 high, so labels at 80 sit directly below it.
constexpr int kScaleTop = 80;

// The place of a scale label, centred under the bar's position `ms`.
mixer::TPlace Scale(int ms) {
  // travel = 366 − 2·11 = 344 pixels for the 99 steps from 1 to 100.
  const int travel = kBarWidth - 2 * kBarThumbMargin;
  // Integer division truncates. ms 1 gives left 13, so the 20-wide label is centred at 23, the
  // thumb at Min. ms 100 gives left 357, centre 367 = 12 + 366 − 11, the thumb at Max. ms 50 gives
  // 49·344/99 = 170, so left 183.
  return {kBarLeft + kBarThumbMargin + (ms - 1) * travel / 99 - 10, kScaleTop, 20, 13};
}

// Further properties of the design's rows: the mixer windows' where they apply, and these.
namespace look = mixer::look;
// Used for the four inner panels that hold each group's controls.
void Framed(forms::TPanel* panel) {
  panel->SetBevelOuter(forms::bvLowered);
  panel->SetColor(kPanelGrey);
}
// Auto-size is turned off so lbMs keeps its 22-pixel width from the design and its number ends at
// 194, just before the "ms" label at 198.
void RightJustified(forms::TLabel* label) {
  label->SetAutoSize(false);
  label->SetAlignment(forms::taRightJustify);
}
// Range 1 to 100 ms. Position 10 is the starting point, and ShowEntry leaves it there when the
// entry's latency is 0 (automatic), so lbMs shows 10 in that case.
void LatencyBar(forms::TTrackBar* bar) {
  bar->SetOrientation(forms::trHorizontal);
  bar->SetMin(1);
  bar->SetMax(100);
  bar->SetPageSize(10);
  bar->SetFrequency(1);
  bar->SetTickMarks(forms::tmBottomRight);
  bar->SetPosition(10);
}
// The returned setter captures the list by value, so the strings still exist when the design row
// applies them. With the drop-down-list style the box only offers choices; nothing can be typed
// in.
auto DropDownList(std::vector<std::string> items) {
  return [items](forms::TComboBox* box) {
    box->SetStyle(forms::csDropDownList);
    box->Items()->Assign(items);
  };
}
void CancelButton(forms::TButton* button) { button->SetCancel(true); }
void DefaultButton(forms::TButton* button) { button->SetDefault(true); }
// Apply starts disabled here, and ShowEntry disables it again after its handler calls.
void Disabled(forms::TControl* control) { control->SetEnabled(false); }

}  // namespace

// Entry throws for a cardIndex outside 0 to 3 before any control exists. The caption shows
// cardIndex + 1, so index 0 appears as card #1.
TdlgConfig::TdlgConfig(forms::TComponent* owner, int cardCount, int cardIndex, TConfigRecord& record)
    : forms::TForm(owner),
      cardCount_(cardCount),
      cardIndex_(cardIndex),
      record_(record),
      edit_(record.Entry(cardIndex)) {
  BeginLoading();
  CreateControls();
  ConnectHandlers();
  EndLoading();
  NameForAssistiveTechnology();
  SetCaption("Zelto Einstellungen Karte #" + std::to_string(cardIndex_ + 1));
  ShowEntry();
}

TdlgConfig::~TdlgConfig() { *alive_ = false; }

// Fixed client area of 402 by 470 pixels, a dialog border, and only the system menu among the
// title-bar icons.
void TdlgConfig::CreateControls() {
  SetName("dlgConfig");
  SetBorderStyle(forms::bsDialog);
  SetBorderIcons(forms::biSystemMenu);
  SetPosition(forms::poScreenCenter);
  SetClientWidth(402);
  SetClientHeight(470);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  using mixer::Row;
  using forms::TGroupBox, forms::TLabel, forms::TPanel;
  using controls::TExtButton, controls::TExtCheckBox, controls::TExtLabel, controls::TExtRadioButton;
  // Each row names its parent by name, with "" for the form itself; every parent is listed above
  // its children. The tag is 0 in every row, and the last field is an optional setter applied to
  // the created control.
  const mixer::TDesignRow design[] = {
      // member                  name                    parent     left top width height  tag  captions (German, English)
      Row(grpSync,               "grpSync",              "",        {1, 0, 400, 112}),
      Row(Panel1,                "Panel1",               "grpSync", {3, 12, 394, 92},      0,  {}, Framed),
      Row(ExtLabel1,             "ExtLabel1",            "Panel1",  {8, 4, 160, 13},       0,  {"Synchronisiere Start und Stop:", "Synchronize Start and Stop:"}),
      Row(chkCardSync,           "chkCardSync",          "Panel1",  {12, 21, 370, 17},     0,  {" der Geräte dieser Karte mit der nächsten Karte ", " of all devices at this card with the next card "}),
      Row(chkPlaySync,           "chkPlaySync",          "Panel1",  {12, 38, 370, 17},     0,  {" aller analogen Wiedergabegeräte dieser Karte", " of all analog playback devices of this card"}),
      Row(chkRecSync,            "chkRecSync",           "Panel1",  {12, 55, 370, 17},     0,  {" aller analogen Aufnahmegeräte dieser Karte", " of all analog record devices of this card"}),
      Row(chkGroupSync,          "chkGroupSync",         "Panel1",  {12, 72, 370, 17},     0,  {" aller analogen Aufnahme- und Wiedergabegeräte dieser Karte", " all analog playback and record devices at this card"}),
      Row(grpProcessing,         "grpProcessing",        "",        {1, 114, 400, 58}),
      Row(Panel2,                "Panel2",               "grpProcessing", {3, 12, 394, 38}, 0, {}, Framed),
      Row(Label1,                "Label1",               "Panel2",  {8, 4, 60, 13},        0,  {"Processing:"}),
      Row(chkRemoveDc,           "chkRemoveDc",          "Panel2",  {12, 19, 370, 17},     0,  {" DC Offset der Eingänge beseitigen", " Remove DC Offsets of Inputs"}, look::Checked),
      Row(grpMessages,           "grpMessages",          "",        {1, 174, 400, 75}),
      Row(Panel3,                "Panel3",               "grpMessages", {3, 12, 394, 55}, 0,   {}, Framed),
      Row(lbErrMsg,              "lbErrMsg",             "Panel3",  {8, 4, 90, 13},        0,  {"Fehlermeldungen:", "Error Messages:"}),
      Row(chkNoMsgRate,          "chkNoMsgRate",         "Panel3",  {12, 19, 370, 17},     0,  {" Deaktiviere Meldungen zu Samplerate Konflikten", " Disable Messages about Samplerate Conflicts"}),
      Row(chkNoMsgDevConflict,   "chkNoMsgDevConflict",  "Panel3",  {12, 36, 370, 17},     0,  {" Deaktiviere Meldungen zu Gerätekonflikten (Digital Record && Play)", " Disable Messages about Device Conflicts (Digital Record && Play)"}),
      Row(grpDsnd,               "grpDsnd",              "",        {1, 251, 400, 183}),
      Row(Panel4,                "Panel4",               "grpDsnd", {3, 12, 394, 163},     0,  {}, Framed),
      Row(Label2,                "Label2",               "Panel4",  {8, 4, 70, 13},        0,  {"Direct Sound:"}),
      Row(btnAutoLatency,        "btnAutoLatency",       "Panel4",  {12, 19, 250, 17},     0,  {" Automatische Latency Erkennung", " Automatic Latency Adjustment"}),
      Row(btnManLatency,         "btnManLatency",        "Panel4",  {12, 36, 160, 17},     0,  {" Latency manuell einstellen:", " Adjust Latency Manually:"}),
      Row(lbMs,                  "lbMs",                 "Panel4",  {172, 38, 22, 13},     0,  {}, RightJustified),
      Row(lbMsLabel,             "lbMsLabel",            "Panel4",  {198, 38, 14, 13},     0,  {"ms"}),
      Row(barLatency,            "barLatency",           "Panel4",  {kBarLeft, 54, kBarWidth, 26}, 0, {}, LatencyBar),
      Row(lb1ms,                 "lb1ms",                "Panel4",  Scale(1),              0,  {"1"}, look::Centred),
      Row(lb10ms,                "lb10ms",               "Panel4",  Scale(10),             0,  {"10"}, look::Centred),
      Row(lb20ms,                "lb20ms",               "Panel4",  Scale(20),             0,  {"20"}, look::Centred),
      Row(lb30ms,                "lb30ms",               "Panel4",  Scale(30),             0,  {"30"}, look::Centred),
      Row(lb40ms,                "lb40ms",               "Panel4",  Scale(40),             0,  {"40"}, look::Centred),
      Row(lb50ms,                "lb50ms",               "Panel4",  Scale(50),             0,  {"50"}, look::Centred),
      Row(lb60ms,                "lb60ms",               "Panel4",  Scale(60),             0,  {"60"}, look::Centred),
      Row(lb70ms,                "lb70ms",               "Panel4",  Scale(70),             0,  {"70"}, look::Centred),
      Row(lb80ms,                "lb80ms",               "Panel4",  Scale(80),             0,  {"80"}, look::Centred),
      Row(lb90ms,                "lb90ms",               "Panel4",  Scale(90),             0,  {"90"}, look::Centred),
      Row(lb100ms,               "lb100ms",              "Panel4",  Scale(100),            0,  {"100"}, look::Centred),
      Row(chkWriteIsPlayCursor,  "chkWriteIsPlayCursor", "Panel4",  {12, 96, 250, 17},     0,  {" Optimiertes Cursor Handling", " Optimized Cursor Handling"}),
      Row(chkRestricted,         "chkRestricted",        "Panel4",  {12, 117, 196, 17},    0,  {" Wiedergabe Format begrenzen auf:", " Restrict Playback Format to:"}),
      Row(boxRestrictedRes,      "boxRestrictedRes",     "Panel4",  {210, 115, 52, 21},    0,  {}, DropDownList({"8 bit", "16 bit"})),
      Row(boxRestrictedRate,     "boxRestrictedRate",    "Panel4",  {266, 115, 72, 21},    0,  {}, DropDownList({"22050 Hz", "44100 Hz", "48000 Hz"})),
      Row(lbstereo,              "lbstereo",             "Panel4",  {342, 119, 32, 13},    0,  {"Stereo"}),
      Row(chkRestrictedDev,      "chkRestrictedDev",     "Panel4",  {12, 140, 248, 17},    0,  {" Verfügbare Wiedergabegeräte begrenzen auf:", " Available Playback Devices limited to:"}),
      Row(boxDevices,            "boxDevices",           "Panel4",  {261, 138, 132, 21},   0,  {}, DropDownList({"-------------------------------", "Analog Playback 1-2", "Analog Playback 3-4", "Analog Playback 5-6", "Analog Playback 7-8", "Digital Playback"})),
      Row(btnInfo,               "btnInfo",              "",        {2, 440, 75, 25},      0,  {"&Info", "A&bout"}),
      Row(btnNext,               "btnNext",              "",        {81, 440, 41, 25},     0,  {">>", ">>"}),
      Row(btnCancel,             "btnCancel",            "",        {167, 440, 75, 25},    0,  {"&Abbruch", "&Cancel"}, CancelButton),
      Row(btnApply,              "btnApply",             "",        {246, 440, 75, 25},    0,  {"Ü&bernehmen", "&Apply"}, Disabled),
      Row(btnOk,                 "btnOk",                "",        {325, 440, 75, 25},    0,  {"&Ok", "&Ok"}, DefaultButton),
  };
  mixer::BuildDesign(this, design);
}

// Must run after CreateControls, because it reads the control members. on turns a member-function
// pointer into an event callable bound to this dialog. OnClose takes a different signature, so it
// gets its own lambda.
void TdlgConfig::ConnectHandlers() {
  auto on = [this](void (TdlgConfig::*handler)(forms::TObject*)) {
    return [this, handler](forms::TObject* sender) { (this->*handler)(sender); };
  };
  btnNext->OnClick = on(&TdlgConfig::btnNextClick);
  chkPlaySync->OnClick = on(&TdlgConfig::chkPlaySyncClick);
  chkCardSync->OnClick = on(&TdlgConfig::chkCardSyncClick);
  OnClose = [this](forms::TObject* sender, forms::TCloseAction& action) { FormClose(sender, action); };
  chkGroupSync->OnClick = on(&TdlgConfig::chkGroupSyncClick);
  chkRemoveDc->OnClick = on(&TdlgConfig::chkRemoveDcClick);
  chkNoMsgRate->OnClick = on(&TdlgConfig::chkNoMsgRateClick);
  btnOk->OnClick = on(&TdlgConfig::btnOkClick);
  btnCancel->OnClick = on(&TdlgConfig::btnCancelClick);
  btnApply->OnClick = on(&TdlgConfig::btnApplyClick);
  chkRecSync->OnClick = on(&TdlgConfig::chkRecSyncClick);
  barLatency->OnChange = on(&TdlgConfig::barLatencyChange);
  btnAutoLatency->OnClick = on(&TdlgConfig::btnAutoLatencyClick);
  btnManLatency->OnClick = on(&TdlgConfig::btnManLatencyClick);
  chkWriteIsPlayCursor->OnClick = on(&TdlgConfig::chkWriteIsPlayCursorClick);
  chkNoMsgDevConflict->OnClick = on(&TdlgConfig::chkNoMsgDevConflictClick);
  chkRestricted->OnClick = on(&TdlgConfig::chkRestrictedClick);
  boxRestrictedRes->OnChange = on(&TdlgConfig::boxRestrictedResChange);
  boxRestrictedRate->OnChange = on(&TdlgConfig::boxRestrictedRateChange);
  btnInfo->OnClick = on(&TdlgConfig::btnInfoClick);
  chkRestrictedDev->OnClick = on(&TdlgConfig::chkRestrictedDevClick);
  boxDevices->OnChange = on(&TdlgConfig::boxDevicesChange);
}

// Creation steps 3 to 8: the controls take the entry's values. Each change runs its handler as a
// user's would; the last step leaves the dialog with nothing pending.
void TdlgConfig::ShowEntry() {
  // No next card exists to synchronise with, so the card-sync box is shown cleared and disabled
  // whatever the entry holds, and >> is disabled as well.
  if (IsLastCard()) {
    btnNext->SetEnabled(false);
    chkCardSync->SetEnabled(false);
    chkCardSync->SetChecked(false);
  } else {
    chkCardSync->SetChecked(edit_.Flag(F::CardSync));
  }

  chkGroupSync->SetChecked(edit_.Flag(F::GroupSync));
  chkPlaySync->SetChecked(edit_.Flag(F::PlaySync));
  chkRecSync->SetChecked(edit_.Flag(F::RecSync));
  chkRemoveDc->SetChecked(edit_.Flag(F::RemoveDc));
  // The check boxes mean "disable messages" while the fields mean "the driver reports", so the
  // flag is inverted: a stored 0 shows as checked.
  chkNoMsgRate->SetChecked(!edit_.Flag(F::MsgRate));
  chkNoMsgDevConflict->SetChecked(!edit_.Flag(F::MsgDevConflict));
  chkWriteIsPlayCursor->SetChecked(edit_.Flag(F::WriteIsPlayCursor));

  // A latency of 0 means automatic. Example: a stored 250 puts the bar at its end, 100, which lbMs
  // shows and the line below writes back. A stored 0 leaves the bar at 10, and the field stays 0.
  const std::int32_t latency = edit_.Value(F::Latency);
  if (latency != 0) {
    barLatency->SetPosition(latency);
    btnManLatency->SetChecked(true);
  } else {
    btnAutoLatency->SetChecked(true);
  }
  lbMs->SetCaption(std::to_string(barLatency->Position()));
  // The edit copy holds what the dialog shows: a latency outside the bar's 1 to 100 becomes the
  // bar's end, as every change of the bar writes its position (its handler does not run when the
  // bar stood there already).
  edit_.SetValue(F::Latency, latency != 0 ? barLatency->Position() : 0);

  // A nonzero rate is what marks the playback format as restricted. The resolution is only applied
  // to its list in that case.
  const std::int32_t rate = edit_.Value(F::RestrictedRate);
  const std::int32_t resolution = edit_.Value(F::RestrictedRes);
  if (rate != 0) {
    chkRestricted->SetChecked(true);
    boxRestrictedRate->SetEnabled(true);
    boxRestrictedRes->SetEnabled(true);
    lbstereo->SetEnabled(true);
    // A value that the lists cannot show leaves them without a fitting selection; the field keeps
    // it until the user changes the list or the check box.
    boxRestrictedRate->SetItemIndex(-1);
    // If a value matched more than once, the last match would win. With no match, the rate list
    // stays at -1, as set above.
    for (int i = 0; i < static_cast<int>(kRestrictedRates.size()); ++i) {
      if (rate == kRestrictedRates[i]) boxRestrictedRate->SetItemIndex(i);
    }
    for (int i = 0; i < static_cast<int>(kRestrictedResolutions.size()); ++i) {
      if (resolution == kRestrictedResolutions[i]) boxRestrictedRes->SetItemIndex(i);
    }
  } else {
    chkRestricted->SetChecked(false);
    boxRestrictedRate->SetEnabled(false);
    boxRestrictedRes->SetEnabled(false);
    lbstereo->SetEnabled(false);
    boxRestrictedRate->SetItemIndex(1);
    boxRestrictedRes->SetItemIndex(1);
  }

  // Items 1 to 5 stand for the device indices 0 to 4; any other index selects nothing.
  const std::int32_t device = edit_.Value(F::RestrictedDevIndex);
  // -1 selects item 0, 0 to 3 select the analog pairs, and 4 selects "Digital Playback". An index
  // such as 7 selects nothing.
  boxDevices->SetItemIndex(device >= -1 && device <= 4 ? device + 1 : -1);
  if (edit_.Flag(F::RestrictedDev)) {
    chkRestrictedDev->SetChecked(true);
    boxDevices->SetEnabled(true);
  } else {
    boxDevices->SetEnabled(false);
  }
  // Item 0, which stands for index -1, is renamed here. The dashed placeholder from the design is
  // therefore replaced once ShowEntry has run.
  boxDevices->Items()->SetStrings(0, "Kein Gerät verfügbar");

  // Both handlers run once more with the dialog as sender, so whatever they set follows the loaded
  // values even if SetChecked left a box unchanged and raised no click.
  chkCardSyncClick(this);
  chkPlaySyncClick(this);
  // Whatever the handlers above did to Apply, the dialog now shows exactly the entry it was given,
  // so Apply is disabled.
  btnApply->SetEnabled(false);
}

}  // namespace config

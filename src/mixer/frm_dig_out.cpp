/*
 * Builds the S/PDIF output meter window from the shared meter window, with wave-out metering
 * messages and a vertical scroll bar. It adds the hidden playback panel, whose rows are built
 * before the meters inside the same loading bracket.
 */
#include "mixer/frm_dig_out.h"

#include "card/driver_contract.h"
#include "mixer/design_table.h"
#include "mixer/window_looks.h"

namespace mixer {
namespace {

using namespace forms;

// Differs from the input design in its sizes, label, scroll bar, family and wave-out messages.
const TDigitalDesign kDesign{
    .formName = "frmDigOut",
    .caption = "Digital Output",
    .width = 112,
    .panelWidth = 104,
    .levelsWidth = 100,
    .cardLabel = "S/PDIF OUT",
    .cardLabelLeft = 9,
    .cardLabelWidth = 55,
    .verticalScrollBar = true,
    .family = kSpdifOutFamily,
    .meterMessages = {card::WODM_START_METERING, card::WODM_STOP_METERING, card::WODM_GET_PEAKS},
};

}  // namespace

TfrmDigOut::TfrmDigOut(TComponent* owner) : TDigitalMeterWindow(owner, kDesign, kindHeightLimit_) {
  BeginLoading();
  // Panel2 starts hidden, chkOutWave starts checked and ExtCheckBox2 takes the checked look; the
  // tags 5, 0 and 2 are as given, and no row attaches a handler.
  const TDesignRow playback[] = {
      //  member            name              parent    left top width height  tag  captions (German, English)
      Row(Panel2,         "Panel2",         "",       {0, 5, 140, 90},        0,  {},
          [](TPanel* p) { p->SetVisible(false); }),
      Row(lbPlay,         "lbPlay",         "Panel2", {8, 6, 60, 13},         0,  {"Wiedergabe:", "Playback:"}),
      Row(chkRateFollows, "chkRateFollows", "Panel2", {8, 52, 128, 17},       5,
          {" Playrate folgt Recordrate", " Playrate follows Recordrate"}),
      Row(ExtCheckBox2,   "ExtCheckBox2",   "Panel2", {8, 70, 120, 17},       0,  {" &Einstellungen", " &Settings"},
          look::Checked),
      Row(chkOutWave,     "chkOutWave",     "Panel2", {8, 20, 120, 17},       0,  {" Wavesignal ", " Wave Signal "},
          [](TRadioButton* r) { r->SetChecked(true); }),
      Row(chkOutInput,    "chkOutInput",    "Panel2", {8, 36, 120, 17},       2,  {" Eingangssignal", " Input Signal "}),
  };
  BuildDesign(this, playback);
  BuildMeterDesign();
  EndLoading();
}

}  // namespace mixer

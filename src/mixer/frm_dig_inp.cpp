/*
 * Builds the S/PDIF input meter window: the design values and the wave-in metering messages go to
 * TDigitalMeterWindow, whose BuildMeterDesign makes the meters between BeginLoading and
 * EndLoading.
 */
#include "mixer/frm_dig_inp.h"

#include "card/driver_contract.h"

namespace mixer {
namespace {

const TDigitalDesign kDesign{
    .formName = "frmDigInp",
    .caption = "Digital Input",
    .width = 118,
    .panelWidth = 110,
    .levelsWidth = 106,
    .cardLabel = "S/PDIF IN",
    .cardLabelLeft = 13,
    .cardLabelWidth = 43,
    .verticalScrollBar = false,
    .family = kSpdifInFamily,
    .meterMessages = {card::WIDM_START_METERING, card::WIDM_STOP_METERING, card::WIDM_GET_PEAKS},
};

}  // namespace

TfrmDigInp::TfrmDigInp(forms::TComponent* owner) : TDigitalMeterWindow(owner, kDesign, kindHeightLimit_) {
  BeginLoading();
  BuildMeterDesign();
  EndLoading();
}

}  // namespace mixer

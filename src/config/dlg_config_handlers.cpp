// What the dialog's check boxes, radio buttons, track bar and lists write into the edit copy, and
// how they enable and disable each other. Every handler makes the dialog pending first.
#include <string>

#include "config/dlg_config.h"

namespace config {

using F = TConfigField;

void TdlgConfig::chkCardSyncClick(forms::TObject*) {
  Changed();
  const bool on = chkCardSync->Checked();
  edit_.SetFlag(F::CardSync, on);
  if (on) {
    chkPlaySync->SetChecked(true);
    chkRecSync->SetChecked(true);
  }
  // Synchronising with the next card takes both directions of this card along.
  chkPlaySync->SetEnabled(!on);
  chkRecSync->SetEnabled(!on);
}

void TdlgConfig::chkPlaySyncClick(forms::TObject*) { SyncBoxClicked(chkPlaySync, chkRecSync, F::PlaySync); }

void TdlgConfig::chkRecSyncClick(forms::TObject*) { SyncBoxClicked(chkRecSync, chkPlaySync, F::RecSync); }

// Group and card synchronisation need playback and record synchronised: losing either direction
// clears and locks both.
void TdlgConfig::SyncBoxClicked(controls::TExtCheckBox* box, controls::TExtCheckBox* partner, TConfigField field) {
  Changed();
  edit_.SetFlag(field, box->Checked());
  if (box->Checked()) {
    chkGroupSync->SetEnabled(partner->Checked());
    chkCardSync->SetEnabled(!IsLastCard());
  } else {
    chkGroupSync->SetChecked(false);
    chkGroupSync->SetEnabled(false);
    chkCardSync->SetEnabled(false);
    chkCardSync->SetChecked(false);
  }
}

void TdlgConfig::chkGroupSyncClick(forms::TObject*) {
  Changed();
  edit_.SetFlag(F::GroupSync, chkGroupSync->Checked());
}

void TdlgConfig::chkRemoveDcClick(forms::TObject*) {
  Changed();
  edit_.SetFlag(F::RemoveDc, chkRemoveDc->Checked());
}

void TdlgConfig::chkNoMsgRateClick(forms::TObject*) {
  Changed();
  edit_.SetFlag(F::MsgRate, !chkNoMsgRate->Checked());
}

void TdlgConfig::chkNoMsgDevConflictClick(forms::TObject*) {
  Changed();
  edit_.SetFlag(F::MsgDevConflict, !chkNoMsgDevConflict->Checked());
}

void TdlgConfig::chkWriteIsPlayCursorClick(forms::TObject*) {
  Changed();
  edit_.SetFlag(F::WriteIsPlayCursor, chkWriteIsPlayCursor->Checked());
}

void TdlgConfig::EnableLatencyControls(bool on) {
  for (forms::TControl* control : {static_cast<forms::TControl*>(barLatency), static_cast<forms::TControl*>(lbMs),
                                   static_cast<forms::TControl*>(lbMsLabel)}) {
    control->SetEnabled(on);
  }
  for (forms::TLabel* label : {lb1ms, lb10ms, lb20ms, lb30ms, lb40ms, lb50ms, lb60ms, lb70ms, lb80ms, lb90ms, lb100ms}) {
    label->SetEnabled(on);
  }
}

// Automatic latency writes 0 and leaves the bar where it stands, so manual brings it back.
void TdlgConfig::btnAutoLatencyClick(forms::TObject*) {
  Changed();
  if (!btnAutoLatency->Checked()) return;
  edit_.SetValue(F::Latency, 0);
  EnableLatencyControls(false);
}

void TdlgConfig::btnManLatencyClick(forms::TObject*) {
  Changed();
  if (!btnManLatency->Checked()) return;
  EnableLatencyControls(true);
  edit_.SetValue(F::Latency, barLatency->Position());
}

void TdlgConfig::barLatencyChange(forms::TObject*) {
  Changed();
  edit_.SetValue(F::Latency, barLatency->Position());
  lbMs->SetCaption(std::to_string(barLatency->Position()));
}

void TdlgConfig::chkRestrictedClick(forms::TObject*) {
  Changed();
  const bool on = chkRestricted->Checked();
  boxRestrictedRate->SetEnabled(on);
  boxRestrictedRes->SetEnabled(on);
  lbstereo->SetEnabled(on);
  RecomputeRestrictedRate();
  RecomputeRestrictedRes();
}

void TdlgConfig::boxRestrictedRateChange(forms::TObject*) {
  Changed();
  RecomputeRestrictedRate();
}

void TdlgConfig::boxRestrictedResChange(forms::TObject*) {
  Changed();
  RecomputeRestrictedRes();
}

// Unrestricted is 0; a list without a selection keeps the field's value.
void TdlgConfig::RecomputeRestrictedRate() {
  const int item = boxRestrictedRate->ItemIndex();
  if (!chkRestricted->Checked()) {
    edit_.SetValue(F::RestrictedRate, 0);
  } else if (item >= 0 && item < static_cast<int>(kRestrictedRates.size())) {
    edit_.SetValue(F::RestrictedRate, kRestrictedRates[item]);
  }
}

void TdlgConfig::RecomputeRestrictedRes() {
  const int item = boxRestrictedRes->ItemIndex();
  if (!chkRestricted->Checked()) {
    edit_.SetValue(F::RestrictedRes, 0);
  } else if (item >= 0 && item < static_cast<int>(kRestrictedResolutions.size())) {
    edit_.SetValue(F::RestrictedRes, kRestrictedResolutions[item]);
  }
}

void TdlgConfig::chkRestrictedDevClick(forms::TObject*) {
  Changed();
  boxDevices->SetEnabled(chkRestrictedDev->Checked());
  edit_.SetFlag(F::RestrictedDev, chkRestrictedDev->Checked());
}

void TdlgConfig::boxDevicesChange(forms::TObject*) {
  Changed();
  edit_.SetValue(F::RestrictedDevIndex, boxDevices->ItemIndex() - 1);
}

}  // namespace config

#pragma once
// The card configuration dialog: edits one card's entry of the driver's configuration record
// (synchronised start and stop, DC-offset removal, conflict messages, DirectSound latency, cursor
// handling, a restricted playback format and playback device). The controls write into a private
// copy of the card's entry; Apply asks the driver whether it may be reconfigured now and sends the
// whole record with that copy in place. ">>" opens the next card's dialog modally on top.
//
// The dialog opens with nothing pending: filling the controls from the entry runs their handlers
// as a user's change would, and creation ends by disabling btnApply. Pending changes are exactly
// an enabled btnApply.
#include <array>
#include <memory>

#include "config/config_record.h"
#include "controls/bilingual.h"
#include "host/forms/bevel.h"
#include "host/forms/combobox.h"
#include "host/forms/forms.h"
#include "host/forms/label.h"
#include "host/forms/panel.h"
#include "host/forms/trackbar.h"

namespace config {

// The restricted format's values by list item of boxRestrictedRate and boxRestrictedRes.
inline constexpr std::array<int, 3> kRestrictedRates = {22050, 44100, 48000};
inline constexpr std::array<int, 2> kRestrictedResolutions = {1, 2};

class TdlgConfig : public forms::TForm {
 public:
  // A dialog for card `cardIndex` of `cardCount`, working on `record` (which the caller keeps
  // alive for the dialog's life; every dialog shares the one record).
  TdlgConfig(forms::TComponent* owner, int cardCount, int cardIndex, TConfigRecord& record);
  ~TdlgConfig() override;
  const char* ClassName() const override { return "TdlgConfig"; }

  forms::TGroupBox* grpSync;
  forms::TPanel* Panel1;
  controls::TExtLabel* ExtLabel1;
  controls::TExtCheckBox* chkCardSync;
  controls::TExtCheckBox* chkPlaySync;
  controls::TExtCheckBox* chkRecSync;
  controls::TExtCheckBox* chkGroupSync;
  forms::TGroupBox* grpProcessing;
  forms::TPanel* Panel2;
  forms::TLabel* Label1;
  controls::TExtCheckBox* chkRemoveDc;
  forms::TGroupBox* grpMessages;
  forms::TPanel* Panel3;
  controls::TExtLabel* lbErrMsg;
  controls::TExtCheckBox* chkNoMsgRate;
  controls::TExtCheckBox* chkNoMsgDevConflict;
  forms::TGroupBox* grpDsnd;
  forms::TPanel* Panel4;
  forms::TLabel* Label2;
  controls::TExtRadioButton* btnAutoLatency;
  controls::TExtRadioButton* btnManLatency;
  forms::TLabel* lbMs;
  forms::TLabel* lbMsLabel;
  forms::TTrackBar* barLatency;
  forms::TLabel* lb1ms;
  forms::TLabel* lb10ms;
  forms::TLabel* lb20ms;
  forms::TLabel* lb30ms;
  forms::TLabel* lb40ms;
  forms::TLabel* lb50ms;
  forms::TLabel* lb60ms;
  forms::TLabel* lb70ms;
  forms::TLabel* lb80ms;
  forms::TLabel* lb90ms;
  forms::TLabel* lb100ms;
  controls::TExtCheckBox* chkWriteIsPlayCursor;
  controls::TExtCheckBox* chkRestricted;
  forms::TComboBox* boxRestrictedRes;
  forms::TComboBox* boxRestrictedRate;
  forms::TLabel* lbstereo;
  controls::TExtCheckBox* chkRestrictedDev;
  forms::TComboBox* boxDevices;
  controls::TExtButton* btnInfo;
  controls::TExtButton* btnNext;
  controls::TExtButton* btnCancel;
  controls::TExtButton* btnApply;
  controls::TExtButton* btnOk;

  int CardIndex() const { return cardIndex_; }
  int CardCount() const { return cardCount_; }
  // The private copy of the card's entry that the controls write.
  const TCardEntry& EditCopy() const { return edit_; }

  // Sends the edit copy to the driver. True when nothing was pending or the driver took it; on
  // false the error box has been shown and btnApply stays enabled.
  bool Apply();

  void btnNextClick(forms::TObject* sender);
  void chkPlaySyncClick(forms::TObject* sender);
  void chkCardSyncClick(forms::TObject* sender);
  void FormClose(forms::TObject* sender, forms::TCloseAction& action);
  void chkGroupSyncClick(forms::TObject* sender);
  void chkRemoveDcClick(forms::TObject* sender);
  void chkNoMsgRateClick(forms::TObject* sender);
  void btnOkClick(forms::TObject* sender);
  void btnCancelClick(forms::TObject* sender);
  void btnApplyClick(forms::TObject* sender);
  void chkRecSyncClick(forms::TObject* sender);
  void barLatencyChange(forms::TObject* sender);
  void btnAutoLatencyClick(forms::TObject* sender);
  void btnManLatencyClick(forms::TObject* sender);
  void chkWriteIsPlayCursorClick(forms::TObject* sender);
  void chkNoMsgDevConflictClick(forms::TObject* sender);
  void chkRestrictedClick(forms::TObject* sender);
  void boxRestrictedResChange(forms::TObject* sender);
  void boxRestrictedRateChange(forms::TObject* sender);
  void btnInfoClick(forms::TObject* sender);
  void chkRestrictedDevClick(forms::TObject* sender);
  void boxDevicesChange(forms::TObject* sender);

 private:
  void CreateControls();
  // Names for assistive technology where a caption does not say what a control sets
  // (dlg_config_accessible.cpp).
  void NameForAssistiveTechnology();
  void ConnectHandlers();
  void ShowEntry();
  bool IsLastCard() const { return cardIndex_ + 1 >= cardCount_; }
  void Changed() { btnApply->SetEnabled(true); }
  void EnableLatencyControls(bool on);
  void RecomputeRestrictedRate();
  void RecomputeRestrictedRes();
  void SyncBoxClicked(controls::TExtCheckBox* box, controls::TExtCheckBox* partner, TConfigField field);
  void PostClosed();

  int cardCount_;
  int cardIndex_;
  TConfigRecord& record_;
  TCardEntry edit_;
  bool applyOnClose_ = false;
  // Cleared when the dialog is destroyed: a modal loop below may outlive it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace config

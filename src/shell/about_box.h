#pragma once
// The about box: product name, the system it is made for, the version and a few credit lines,
// with an OK button. The program start creates it once; it is shown modally and never freed
// before the program ends, so a second showing shows what the first did.
#include "controls/bilingual.h"
#include "host/forms/bevel.h"
#include "host/forms/button.h"
#include "host/forms/forms.h"
#include "shell/program_windows.h"
#include "host/forms/label.h"
#include "host/forms/panel.h"

namespace shell {

class TAboutBox : public forms::TForm {
 public:
  explicit TAboutBox(forms::TComponent* owner);
  const char* ClassName() const override { return "TAboutBox"; }

  forms::TPanel* Panel1;
  forms::TPanel* Panel2;
  forms::TLabel* lbName;
  forms::TBevel* Bevel1;
  forms::TLabel* lbsytem;
  controls::TExtLabel* lbSys;
  forms::TLabel* lbVersion;
  forms::TBevel* Bevel2;
  forms::TLabel* lbCredits1;
  forms::TLabel* lbCredits2;
  forms::TLabel* lbCredits3;
  forms::TLabel* lbCredits4;
  forms::TButton* OKButton;

  void FormCreate(forms::TObject* sender);
};

}  // namespace shell

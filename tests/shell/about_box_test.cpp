#include "shell/about_box.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/forms/host.h"
#include "host/win/gui/keys.h"
#include "host/win/gui/messagebox.h"
#include "host/win/gui/sysmenu.h"
#include "support/message_stepper.h"
#include "support/temp_host.h"

namespace shell {
namespace {

class AboutBoxTest : public zelto::test::HostTest {
 protected:
  void SetUp() override { AboutBox = new TAboutBox(nullptr); }
  void TearDown() override {
    stepper->Free();
    AboutBox->Free();
    AboutBox = nullptr;
  }

  // Shows the box modally, lets `act` end it, and returns the result. Should `act` fail to end
  // the loop, a second posted step ends it with mrAbort, so the test fails instead of hanging.
  int ShowModalAnd(std::function<void()> act) {
    stepper->Post([this, act] {
      EXPECT_TRUE(AboutBox->Modal());
      EXPECT_TRUE(AboutBox->Visible());
      act();
    });
    stepper->Post([] {
      if (AboutBox->Modal()) AboutBox->SetModalResult(forms::mrAbort);
    });
    int result = AboutBox->ShowModal();
    forms::Application()->ProcessMessages();  // the fallback step, if still queued
    return result;
  }

  zelto::test::TStepper* stepper = new zelto::test::TStepper();
};

TEST_F(AboutBoxTest, ShowsNameSystemAndVersionTopToBottomBetweenSeparators) {
  const TAboutBox& box = *AboutBox;
  EXPECT_EQ(box.Caption(), "Info");
  EXPECT_EQ(box.lbName->Caption(), "Zelto");
  EXPECT_EQ(box.lbsytem->Caption(), "Sound System");
  EXPECT_EQ(box.lbSys->Caption(), "für Windows 95/98 (TM)");
  EXPECT_EQ(box.lbVersion->Caption(), "Version 3.00");
  // The caption came by direct assignment; the stored texts stay empty.
  EXPECT_EQ(box.lbSys->CaptionGerman(), "");
  EXPECT_EQ(box.lbSys->CaptionEnglish(), "");

  // Top to bottom: name, separator, system line, version, separator, credits.
  const forms::TControl* column[] = {box.lbName, box.Bevel1, box.lbsytem, box.lbVersion, box.Bevel2, box.lbCredits1};
  for (size_t i = 1; i < std::size(column); ++i) {
    EXPECT_LE(column[i - 1]->Top() + column[i - 1]->Height(), column[i]->Top() + 1)
        << column[i - 1]->Name() << " above " << column[i]->Name();
  }
  EXPECT_EQ(box.Bevel1->Shape(), forms::bsBottomLine);
  EXPECT_EQ(box.Bevel2->Shape(), forms::bsBottomLine);
  // "Sound System" and the system line side by side on one line, neither cut off by the panel.
  EXPECT_EQ(box.lbSys->Top(), box.lbsytem->Top());
  EXPECT_LE(box.lbsytem->Left() + box.lbsytem->Width(), box.lbSys->Left());
  EXPECT_LE(box.lbSys->Left() + box.lbSys->Width(), box.Panel2->ClientWidth());
  // Everything but the button stands on the inner panel; the credits fill its lower part.
  for (int i = 0; i < box.ComponentCount(); ++i) {
    auto* control = dynamic_cast<forms::TControl*>(box.Components(i));
    if (control == nullptr || control == box.Panel1 || control == box.Panel2 || control == box.OKButton) continue;
    EXPECT_EQ(control->Parent(), box.Panel2) << control->Name();
    EXPECT_LE(control->Top() + control->Height(), box.Panel2->Height()) << control->Name();
  }
  EXPECT_GE(box.lbCredits1->Top(), 96);
  EXPECT_EQ(box.OKButton->Parent(), &box);
}

TEST_F(AboutBoxTest, FixedSizeDialogCentredOnTheScreen) {
  EXPECT_EQ(AboutBox->ClientWidth(), 294);
  EXPECT_EQ(AboutBox->ClientHeight(), 296);
  EXPECT_EQ(AboutBox->BorderStyle(), forms::bsDialog);
  EXPECT_FALSE(forms::host::ChooseSystemMenuEntry(AboutBox, win::SC_SIZE));
  EXPECT_FALSE(forms::host::ChooseSystemMenuEntry(AboutBox, win::SC_MAXIMIZE));
  AboutBox->Show();
  forms::host::SimulateUserResize(AboutBox, 400, 500);
  EXPECT_EQ(AboutBox->ClientWidth(), 294);
  EXPECT_EQ(AboutBox->ClientHeight(), 296);
  EXPECT_EQ(AboutBox->Left(), std::max(0, (forms::Screen()->Width() - AboutBox->Width()) / 2));
  EXPECT_EQ(AboutBox->Top(), std::max(0, (forms::Screen()->Height() - AboutBox->Height()) / 2));
}

TEST_F(AboutBoxTest, OKButtonClickOrEnterEndsTheModalLoopWithOK) {
  EXPECT_TRUE(AboutBox->OKButton->Default());
  EXPECT_EQ(AboutBox->OKButton->ModalResult(), forms::mrOk);
  struct Case {
    const char* how;
    std::function<void()> act;
    int result;
  } cases[] = {
      {"click", [] { forms::host::SimulateClick(AboutBox->OKButton); }, win::IDOK},
      {"Enter", [] { forms::host::SimulateKey(AboutBox, win::VK_RETURN); }, win::IDOK},
      {"close box", [] { forms::host::SimulateClose(AboutBox); }, win::IDCANCEL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShowModalAnd(c.act), c.result) << c.how;
    EXPECT_FALSE(AboutBox->Visible()) << c.how;
  }
  static_assert(win::IDOK == forms::mrOk);
}

TEST_F(AboutBoxTest, ASecondShowingShowsTheSameContent) {
  const QImage first = [&] {
    QImage image;
    ShowModalAnd([&] {
      image = forms::host::RenderForm(AboutBox);
      AboutBox->OKButton->Click();
    });
    return image;
  }();
  QImage second;
  EXPECT_EQ(ShowModalAnd([&] {
              second = forms::host::RenderForm(AboutBox);
              AboutBox->OKButton->Click();
            }),
            forms::mrOk);
  EXPECT_EQ(AboutBox->lbSys->Caption(), "für Windows 95/98 (TM)");
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.size(), QSize(294, 296));
  // The inner panel is light grey and the name is drawn in navy.
  const int panelLeft = 4 + 8, panelTop = 2 + 8;
  EXPECT_EQ(first.pixelColor(panelLeft + 5, panelTop + 230), QColor(225, 225, 225));
  bool navy = false;
  for (int y = panelTop + 8; y < panelTop + 33 && !navy; ++y) {
    for (int x = panelLeft + 6; x < panelLeft + 263 && !navy; ++x) navy = first.pixelColor(x, y) == QColor(0, 0, 128);
  }
  EXPECT_TRUE(navy);
}

}  // namespace
}  // namespace shell

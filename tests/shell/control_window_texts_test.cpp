// The control window's check boxes show their whole captions in the widths they were designed
// with (" Analog Input Monitors" in 125 pixels among them): the host sets MS Sans Serif as
// narrow as the original face.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "host/forms/checkbox.h"
#include "shell/mix_control_wnd.h"
#include "shell_fixture.h"

namespace shell {
namespace {

// The rightmost column of the box's rendering that holds a dark pixel (text or box), -1 for none.
int InkRight(forms::TCheckBox* box) {
  const QImage image = box->Peer()->grab().toImage();
  int right = -1;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (qGray(image.pixel(x, y)) < 100) right = x;
    }
  }
  return right;
}

class ControlWindowTextsTest : public test::ShellTest {
 protected:
  void TearDown() override {
    DestroyControlWindow();
    test::ShellTest::TearDown();
  }
};

TEST_F(ControlWindowTextsTest, EveryCaptionFitsItsBox) {
  AddCard(0);
  InstallDrivers();
  MixControlWnd = new TMixControlWnd(nullptr);
  for (int i = 0; i < MixControlWnd->ComponentCount(); ++i) {
    auto* box = dynamic_cast<forms::TCheckBox*>(MixControlWnd->Components(i));
    if (box == nullptr) continue;
    SCOPED_TRACE(box->Name());
    const int width = box->Width();
    const int designed = InkRight(box);
    box->SetWidth(400);
    const int unbounded = InkRight(box);
    box->SetWidth(width);
    EXPECT_EQ(designed, unbounded);
    EXPECT_LT(unbounded, width - 1);
  }
}

}  // namespace
}  // namespace shell

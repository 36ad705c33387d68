// The real zeltoui program on a host laid out by the card's installer, its boxes answered through
// the automation channel.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "host/win/files.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "host/win/registry.h"
#include "removal_checks.h"
#include "remover_process.h"
#include "support/host_programs.h"
#include "support/temp_host.h"
#include "vcard/service/card_identifiers.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using remover_test::RemoverProcess;
using zelto::test::RunningCardService;
using zelto::test::RunProgram;
using remover_test::WindowsFileExists;

// The program deletes this file only after Yes to the confirmation. It stays after No or when the
// driver is in use, and it is gone even when a later removal step fails.
const char* const kDriverFile = "C:\\WINDOWS\\SYSTEM\\Zelto.DRV";
// Line breaks arrive as a bare \n through the automation channel, where the in-process tests of
// the procedure expect \r\n.
const char* const kConfirmation =
    "This program will remove all Zelto software components from your computer.\nDo you want to proceed?";
const char* const kFinalQuestion =
    "Zelto components successfully removed.\nIt is necessary to restart windows. Do you want to do this now?";

// A missing or non-string member reads as an empty string, because QJsonValue::toString returns an
// empty QString for those.
std::string Text(const QJsonObject& object, const char* name) { return object.value(name).toString().toStdString(); }

// Binary mode keeps \r bytes unchanged. A file that does not exist gives an empty string because
// the stream fails.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& windowsPath, const std::string& text) {
  const fs::path path = win::host::MapPath(windowsPath);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class ZeltouiTest : public zelto::test::HostTest {
 protected:
  // Starts the program and says Yes to its confirmation.
  std::unique_ptr<RemoverProcess> StartConfirmed() {
    // EXPECT rather than ASSERT is used because gtest's ASSERT macros need a void function. If no
    // Warning box appears, Answer is still sent and the test goes on.
    auto remover = std::make_unique<RemoverProcess>(host.Root());
    EXPECT_TRUE(remover->WaitForMessageBox("Warning")) << "no confirmation";
    remover->Answer("Yes");
    return remover;
  }
  // The control of the progress window with that name.
  QJsonObject Control(RemoverProcess& remover, const char* name) {
    // Each call sends a fresh request for frmMain's controls, so every value returned reflects the
    // window at that moment.
    for (const QJsonValue& control : remover.Request({{"op", "controls"}, {"window", "frmMain"}}).value("controls").toArray()) {
      if (Text(control.toObject(), "name") == name) return control.toObject();
    }
    // A control that is not found fails the test but still returns an empty object. Its position
    // then reads 0 and its caption empty, so the caller's own checks fail as well.
    ADD_FAILURE() << "no control " << name;
    return {};
  }
  bool AnyFormVisible(RemoverProcess& remover) {
    for (const QJsonValue& window : remover.Windows()) {
      const QJsonObject w = window.toObject();
      // Message boxes carry a buttons member; any other visible window counts as a form. This
      // tells whether the progress window has been shown.
      if (!w.contains("buttons") && w.value("visible").toBool()) return true;
    }
    return false;
  }
  // The program writes this file only when it asks for a restart, so the failure tests check that
  // it is absent.
  fs::path RestartRequest() const { return host.Root() / "run" / "restart-request"; }
};

// A full removal: everything of the card goes, the rest stays; a restart only after a Yes.
TEST_F(ZeltouiTest, RemovesTheCardAndRestartsOnlyWhenAsked) {
  for (const char* answer : {"No", "Yes"}) {
    SCOPED_TRACE(answer);
    // Each answer runs on its own TempHost, and the restart file is looked up under fresh.Root()
    // rather than through RestartRequest.
    zelto::test::TempHost fresh;
    remover_test::InstallTwoCards();
    // Beside the installation: a wave resource of the card without a software key, and files
    // naming the driver outside the two folders of setup information files or outside the pattern.
    {
      win::TRegistry reg;
      reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
      // This wave resource has no SoftwareKey value, so the removal can only recognise it by its
      // name; the mixed-case Zelto.DRV also shows that the name match ignores case.
      ASSERT_TRUE(reg.OpenKey("System\\CurrentControlSet\\Control\\MediaResources\\Wave\\Zelto.DRV<0007>", true));
      reg.WriteString("Driver", "Zelto.DRV");
    }
    // All three name the driver but must survive: one lies outside the INF folders, one is not
    // named oem*.inf, and one sits in a subfolder of OTHER.
    const std::vector<std::string> kept = {"C:\\WINDOWS\\oem3.inf", "C:\\WINDOWS\\INF\\ZELTO.INF",
                                           "C:\\WINDOWS\\INF\\OTHER\\SUB\\oem4.inf"};
    for (const std::string& file : kept) WriteText(file, "CopyFiles=Zelto.DRV\r\n");

    auto remover = StartConfirmed();
    const auto question = remover->WaitForMessageBox("Info");
    ASSERT_TRUE(question);
    EXPECT_EQ(Text(*question, "text"), kFinalQuestion);
    // The bar and label are read while the final question is still open, so they show the state
    // left by the last step.
    EXPECT_EQ(Control(*remover, "ProgressBar").value("position").toInt(), 100);
    EXPECT_EQ(Text(Control(*remover, "lbAction"), "caption"), "Ready.");
    remover->Answer(answer);
    // The exit code is 0 whatever the answer to the final question.
    EXPECT_EQ(remover->WaitForExit(), 0);

    EXPECT_FALSE(WindowsFileExists(kDriverFile));
    remover_test::ExpectCardRemoved();
    remover_test::ExpectOthersKept();
    EXPECT_FALSE(remover_test::KeyExists(win::HKEY_LOCAL_MACHINE,
                                         "System\\CurrentControlSet\\Control\\MediaResources\\Wave\\Zelto.DRV<0007>"));
    for (const std::string& file : kept) EXPECT_TRUE(WindowsFileExists(file)) << file;
    if (std::string(answer) == "Yes") {
      EXPECT_EQ(ReadAll(fresh.Root() / "run" / "restart-request").substr(0, 1), "6");  // reboot | force
    } else {
      EXPECT_FALSE(fs::exists(fresh.Root() / "run" / "restart-request"));
    }
  }
}

TEST_F(ZeltouiTest, NoToTheConfirmationChangesNothing) {
  remover_test::InstallTwoCards();
  RemoverProcess remover(host.Root());
  const auto confirmation = remover.WaitForMessageBox("Warning");
  ASSERT_TRUE(confirmation);
  EXPECT_EQ(Text(*confirmation, "text"), kConfirmation);
  // Before the confirmation is answered, only the box may be visible; the progress window must not
  // be shown yet.
  EXPECT_FALSE(AnyFormVisible(remover));
  remover.Answer("No");
  EXPECT_EQ(remover.WaitForExit(), 0);
  EXPECT_TRUE(WindowsFileExists(kDriverFile));
  remover_test::ExpectCardUntouched();
}

// The card service holds the driver's files in use, as the loaded driver does.
TEST_F(ZeltouiTest, DriverInUseShowsOnlyItsBox) {
  remover_test::InstallTwoCards();
  // The service runs for the rest of the test. The in-use check happens after the confirmation,
  // before any removal step.
  RunningCardService service;
  ASSERT_TRUE(service.Started());
  auto remover = StartConfirmed();
  const auto box = remover->WaitForMessageBox("Error");
  ASSERT_TRUE(box);
  EXPECT_EQ(Text(*box, "text"),
            "Zelto Drivers are still in use. First please first deactivate or remove all Zelto devices from the "
            "Device Manager or start Windows in SAFE MODE.");
  // The in-use error comes before the progress window is shown, so the program ends without having
  // shown any form.
  EXPECT_FALSE(AnyFormVisible(*remover));
  remover->Answer("OK");
  EXPECT_EQ(remover->WaitForExit(), 0);
  EXPECT_TRUE(WindowsFileExists(kDriverFile));
  remover_test::ExpectCardUntouched();
}

// The procedure's error box ends the program; only the driver file is gone.
TEST_F(ZeltouiTest, UndeletableCardKeyEndsWithTheErrorBox) {
  remover_test::InstallTwoCards();
  // With the card's enum key undeletable, every entry of the card remains afterwards. Only the
  // driver file, which goes after the confirmation, is missing.
  ASSERT_TRUE(win::host::SetKeyDeletable(win::HKEY_LOCAL_MACHINE, vcard::CardEnumKey(), false));
  auto remover = StartConfirmed();
  const auto box = remover->WaitForMessageBox("Error");
  ASSERT_TRUE(box);
  EXPECT_EQ(Text(*box, "text"),
            "Error while removing Zelto components.\nCould not remove registry entry " + vcard::CardEnumKey() + ".");
  // The label reads Error. while the error box is still open.
  EXPECT_EQ(Text(Control(*remover, "lbAction"), "caption"), "Error.");
  remover->Answer("OK");
  EXPECT_EQ(remover->WaitForExit(), 0);
  EXPECT_FALSE(fs::exists(RestartRequest()));
  EXPECT_FALSE(WindowsFileExists(kDriverFile));
  remover_test::ExpectCardUntouched();
}

TEST_F(ZeltouiTest, ReadOnlySettingsFileIsReportedOnceAndTheRemovalGoesOn) {
  remover_test::InstallTwoCards();
  ASSERT_TRUE(win::SetFileAttributesA("C:\\WINDOWS\\Zeltomix.ini", win::FILE_ATTRIBUTE_READONLY));
  auto remover = StartConfirmed();
  // Both boxes carry the caption Info: first the non-critical notice about files, then the final
  // question. They are therefore awaited in that order under the same caption.
  const auto info = remover->WaitForMessageBox("Info");
  ASSERT_TRUE(info);
  EXPECT_EQ(Text(*info, "text"),
            "Could not remove all driver files. This is not critical because this files will be overwritten by new "
            "driver files.");
  remover->Answer("OK");
  const auto question = remover->WaitForMessageBox("Info");
  ASSERT_TRUE(question);
  EXPECT_EQ(Text(*question, "text"), kFinalQuestion);
  remover->Answer("No");
  EXPECT_EQ(remover->WaitForExit(), 0);
  EXPECT_TRUE(WindowsFileExists("C:\\WINDOWS\\Zeltomix.ini"));
  // The settings file survives, yet the card's setup information file is still deleted, which
  // shows that the notice does not stop the later steps.
  EXPECT_FALSE(WindowsFileExists("C:\\WINDOWS\\INF\\oem2.inf"));
}

TEST_F(ZeltouiTest, ReadOnlySetupInformationFileNamingTheDriverEndsWithCode5) {
  remover_test::InstallTwoCards();
  // oem2.inf is the card's setup information file. Made read-only, it cannot be deleted, and that
  // failure ends the procedure.
  ASSERT_TRUE(win::SetFileAttributesA("C:\\WINDOWS\\INF\\oem2.inf", win::FILE_ATTRIBUTE_READONLY));
  auto remover = StartConfirmed();
  const auto box = remover->WaitForMessageBox("Error");
  ASSERT_TRUE(box);
  EXPECT_EQ(Text(*box, "text"), "Error while removing Zelto components.\nCould not delete .inf file(s).");
  remover->Answer("OK");
  EXPECT_EQ(remover->WaitForExit(), 0);
  EXPECT_TRUE(WindowsFileExists("C:\\WINDOWS\\INF\\oem2.inf"));
  EXPECT_FALSE(fs::exists(RestartRequest()));
}

}  // namespace

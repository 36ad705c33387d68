#include "remover/removal_procedure.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "host/win/exceptions.h"
#include "host/win/files.h"
#include "host/win/gui/messagebox.h"
#include "host/win/names.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "host/win/registry.h"
#include "host/win/scope.h"
#include "remover/card_identifiers.h"
#include "remover/remove_error.h"

namespace remover {
namespace {

constexpr const char* kDriverName = "Zelto.DRV";
constexpr const char* kSystemIniWord = "Zelto";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kAsioKey = "SOFTWARE\\ASIO\\ASIO Zelto";
constexpr const char* kWaveMediaKey = "System\\CurrentControlSet\\Control\\MediaResources\\Wave";
// Where Windows keeps the software keys of its devices: ...\Class\<device class>\<instance>.
constexpr std::string_view kDeviceClassKey = "System\\CurrentControlSet\\Services\\Class\\";

constexpr const char* kRunValues[] = {"ZeltoManager", "RunZeltoManager"};
constexpr const char* kCommonDriverFiles[] = {"Zelto.VXD", "Zeltocfg.dll", "Zeltodlg.dll", "Zelto95.exe"};
constexpr const char* kPrivateDriverFiles[] = {"Zeltodr.rbt", "Zeltodp.rbt"};
constexpr const char* kWindowsDirectoryFiles[] = {"Zeltomix.ini"};

// Files of every kind but folders: read-only, hidden, system and archive.
constexpr win::DWORD kInfSearchAttributes = 39;

using win::host::ContainsNoCase;
using win::host::StartsWithNoCase;

// A wave media resource's "SoftwareKey" names the key to delete with it. Only a device's own
// software key (a device class and an instance below the class branch) is taken: a damaged or
// forged value naming a whole branch (a device class, "System", "SOFTWARE") is not followed.
bool IsDeviceSoftwareKey(std::string_view key) {
  if (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  if (!StartsWithNoCase(key, kDeviceClassKey)) return false;
  key.remove_prefix(kDeviceClassKey.size());
  const std::size_t split = key.find('\\');
  if (split == std::string_view::npos || split == 0) return false;
  const std::string_view instance = key.substr(split + 1);
  return !instance.empty() && instance.front() != '\\';
}

void DeleteKeyIfExists(win::TRegistry& reg, const std::string& key) {
  if (reg.KeyExists(key) && !reg.DeleteKey(key)) throw ERemoveError(kErrRegistry, key);
}

void DeleteWaveMediaResources(win::TRegistry& reg) {
  std::vector<std::string> names;
  if (reg.OpenKey(kWaveMediaKey, false)) {
    names = reg.GetKeyNames();
    reg.CloseKey();
  }
  for (const std::string& name : names) {
    if (!ContainsNoCase(name, kDriverName)) continue;
    const std::string subkey = std::string(kWaveMediaKey) + "\\" + name;
    std::string software;
    if (reg.OpenKey(subkey, false)) {
      software = reg.ReadString("SoftwareKey");
      reg.CloseKey();
    }
    if (!software.empty() && IsDeviceSoftwareKey(software)) DeleteKeyIfExists(reg, software);
    if (!reg.DeleteKey(subkey)) throw ERemoveError(kErrRegistry, subkey);
  }
}

// True when a line of the file names the driver. Every failure to read raises code 5.
bool NamesDriver(const std::string& path) {
  try {
    win::TextFileReader file(path);
    std::string line;
    bool found = false;
    while (!found && file.ReadLine(line)) found = ContainsNoCase(line, kDriverName);
    file.Close();
    return found;
  } catch (const win::EInOutError&) {
    throw ERemoveError(kErrInfFiles);
  }
}

// Deletes the files of a folder that match the pattern and name the driver; the others are only
// read. Ends the search on every way out.
void DeleteInfFilesNamingDriver(const std::string& folder, const char* pattern) {
  win::TSearchRec rec;
  if (win::FindFirst(folder + pattern, kInfSearchAttributes, rec) != 0) return;
  const win::host::ScopeExit endSearch([&rec] { win::FindClose(rec); });
  do {
    const std::string path = folder + rec.Name;
    if (NamesDriver(path) && !win::DeleteFile(path)) throw ERemoveError(kErrInfFiles);
  } while (win::FindNext(rec) == 0);
}

}  // namespace

std::string CardEnumKey() {
  char key[64];
  std::snprintf(key, sizeof key, "ENUM\\PCI\\VEN_%04X&DEV_0001", kPciVendorId);
  return key;
}

std::string CardRevisionKey(int revision) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "&SUBSYS_%08X&REV_0%d", kPciSubsystemId, revision);
  return CardEnumKey() + suffix;
}

std::string AsioClassKey() { return std::string("CLSID\\{") + kAsioClassId + "}"; }

void TRemovalProcedure::Execute() {
  // The window closes when the procedure ends, by whatever way.
  const win::host::ScopeExit closeWindow([this] { view_.CloseWindow(); });
  try {
    UpdateRegistry();
    UpdateSystemIni();
    UpdateControlIni();
    DeleteCommonFiles();
    DeletePrivateFiles();
    DeleteSetupInformationFiles();
    Finish();
  } catch (const ERemoveError& e) {
    view_.SetAction("Error.");
    view_.ShowMessage(e.Message(), "Error", win::MB_ICONERROR | win::MB_OK);
  } catch (const std::exception& e) {
    // What the application shows for any exception that escapes a handler.
    view_.ShowMessage(e.what(), kApplicationTitle, win::MB_ICONERROR | win::MB_OK);
  }
}

void TRemovalProcedure::BeginStep(const char* action) {
  view_.SetAction(action);
  view_.ProcessMessages();
}

void TRemovalProcedure::Progress(int position) {
  view_.SetProgress(position);
  view_.ProcessMessages();
}

void TRemovalProcedure::UpdateRegistry() {
  BeginStep("Updating registry ... ");
  win::TRegistry reg;
  reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
  DeleteKeyIfExists(reg, CardEnumKey());
  for (int revision = 1; revision <= 2; ++revision) DeleteKeyIfExists(reg, CardRevisionKey(revision));
  // A missing run value is nothing to remove; a run key that cannot be opened, or a value that
  // stays, would start the mixer manager at the next logon: a failure like any other step's.
  if (!reg.OpenKey(kRunKey, true)) throw ERemoveError(kErrRegistry, kRunKey);
  for (const char* value : kRunValues) {
    if (reg.ValueExists(value) && !reg.DeleteValue(value)) {
      throw ERemoveError(kErrRegistry, std::string(kRunKey) + "\\" + value);
    }
  }
  reg.CloseKey();
  DeleteKeyIfExists(reg, kAsioKey);
  reg.SetRootKey(win::HKEY_CLASSES_ROOT);
  DeleteKeyIfExists(reg, AsioClassKey());
  reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
  DeleteWaveMediaResources(reg);
  Progress(20);
}

void TRemovalProcedure::UpdateSystemIni() {
  BeginStep("Updating system.ini ... ");
  win::TIniFile ini("system.ini");
  for (const std::string& section : ini.ReadSections()) {
    // "Zelto", "Zelto Card 2" and the like: the first word decides, so "ZeltoX" and "My Zelto"
    // belong to others.
    const std::string_view word = std::string_view(section).substr(0, section.find(' '));
    if (word.size() == std::string_view(kSystemIniWord).size() && StartsWithNoCase(word, kSystemIniWord)) {
      ini.EraseSection(section);
    }
  }
  ini.UpdateFile();
  Progress(40);
}

void TRemovalProcedure::UpdateControlIni() {
  BeginStep("Updating control.ini ... ");
  // The runtime library's DeleteKey passes over a refused write; the applet entry left behind
  // would then be reported as removed. A refusal fails the step like any other write error.
  if (!win::WritePrivateProfileStringA("MMCPL", "ZeltoApplet", nullptr, "control.ini")) {
    throw win::EIniFileException("nach control.ini kann nicht geschrieben werden");
  }
  Progress(60);
}

void TRemovalProcedure::DeleteCommonFiles() {
  BeginStep("Deleting common driver files ... ");
  // A file in use (the kernel module while a card is present) stays without a word: the next
  // driver installation overwrites it.
  for (const char* name : kCommonDriverFiles) {
    const std::string path = state_.pathBuffer + "\\" + name;
    if (win::FileExists(path)) win::DeleteFile(path);
  }
}

void TRemovalProcedure::DeletePrivateFiles() {
  int failures = 0;
  BeginStep("Deleting private driver files ... ");
  const auto deleteFrom = [&failures](const std::string& folder, const auto& names) {
    for (const char* name : names) {
      const std::string path = folder + "\\" + name;
      if (win::FileExists(path) && !win::DeleteFile(path)) ++failures;
    }
  };
  deleteFrom(state_.pathBuffer, kPrivateDriverFiles);
  state_.pathBuffer = win::host::WindowsDirectory();
  deleteFrom(state_.pathBuffer, kWindowsDirectoryFiles);
  if (failures > 0) {
    view_.ShowMessage(RemoveErrorText(kErrDriverFiles), "Info", win::MB_ICONINFORMATION | win::MB_OK);
  }
  Progress(80);
}

void TRemovalProcedure::DeleteSetupInformationFiles() {
  BeginStep("Updating windows driver database ... ");
  state_.pathBuffer += "\\inf\\";
  DeleteInfFilesNamingDriver(state_.pathBuffer, "oem*.inf");
  state_.pathBuffer += "other\\";
  DeleteInfFilesNamingDriver(state_.pathBuffer, "*.inf");
  Progress(100);
}

void TRemovalProcedure::Finish() {
  BeginStep("Ready.");
  const int answer = view_.ShowMessage(
      "Zelto components successfully removed.\r\nIt is necessary to restart windows. Do you want to do this now?",
      "Info", win::MB_ICONINFORMATION | win::MB_YESNO);
  if (answer == win::IDYES) state_.restart = true;
}

}  // namespace remover

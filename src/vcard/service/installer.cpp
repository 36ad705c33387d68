#include "vcard/service/installer.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "host/win/files.h"
#include "host/win/names.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "host/win/registry.h"
#include "vcard/service/card_identifiers.h"

namespace vcard {
namespace {

constexpr int kMaxCards = 4;
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kMediaClassKey = "System\\CurrentControlSet\\Services\\Class\\MEDIA";
constexpr const char* kMediaResourcesKey = "System\\CurrentControlSet\\Control\\MediaResources";
constexpr const char* kCardName = "Zelto PCI Audio";

// The other products on the system: a sound card of another maker, which installed first and so
// owns device class instance 0000, and a MIDI interface of the card's own maker.
constexpr const char* kOtherVendorEnumKey = "ENUM\\PCI\\VEN_7E57&DEV_0100";
constexpr const char* kOtherAsioClassId = "9B1D4E60-2C3A-4F5B-8D7E-7E5700000100";
constexpr const char* kSiblingEnumKey = "ENUM\\PCI\\VEN_5A4C&DEV_0002";

class InstallFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Values = std::initializer_list<std::pair<const char*, std::string>>;

std::string Hex4(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Card k (from 0) is device class instance k + 1; instance 0 belongs to the other maker's card.
int MediaInstance(int card) { return card + 1; }
std::string SoftwareKey(int instance) { return std::string(kMediaClassKey) + "\\" + Hex4(instance); }
std::string WaveMediaKey() { return std::string(kMediaResourcesKey) + "\\Wave"; }
// The PCI slot of card k: "BUS_00&DEV_0A&FUNC_00" for the first card.
std::string SlotKey(int card) {
  char text[32];
  std::snprintf(text, sizeof text, "BUS_00&DEV_%02X&FUNC_00", 0x0A + card);
  return text;
}
std::string SystemFile(std::string_view name) { return win::host::SystemDirectory() + "\\" + std::string(name); }

void WriteFile(const std::string& windowsPath, std::string_view bytes) {
  win::DWORD code = 0;
  // Written beside and renamed over the old file: a running card service or driver keeps its
  // mapping of the old file intact while the new one takes its name.
  if (!win::host::WriteFileAtomically(win::host::MapPath(windowsPath), bytes, &code)) {
    throw InstallFailure("cannot write " + windowsPath + " (error " + std::to_string(code) + ")");
  }
}

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InstallFailure("cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Placeholder(std::string_view name) {
  return std::string(name) + ": part of the " + kCardName + " driver installation.\r\n";
}

void WriteKey(win::TRegistry& reg, const std::string& key, Values values) {
  reg.CloseKey();
  if (!reg.OpenKey(key, true)) throw InstallFailure("cannot create registry key " + key);
  for (const auto& [name, value] : values) reg.WriteString(name, value);
  reg.CloseKey();
}

void InstallDriverFiles() {
  // The driver module as built beside the host's programs; where it was not built, a placeholder
  // keeps the installation's layout complete (the card then publishes no devices).
  const std::filesystem::path built = win::host::BinDir() / "Zelto.DRV";
  WriteFile(SystemFile("Zelto.DRV"), std::filesystem::is_regular_file(built) ? ReadHostFile(built) : Placeholder("Zelto.DRV"));
  for (const char* name : {"Zelto.VXD", "Zeltocfg.dll", "Zeltodlg.dll", "Zelto95.exe", "Zeltodr.rbt", "Zeltodp.rbt"}) {
    WriteFile(SystemFile(name), Placeholder(name));
  }
}

// The card's setup information file. The installer of Windows copies it as INF\oemN.inf, and the
// maker's original as INF\OTHER\<maker><name>; both name the driver, in the spelling of the
// maker's file.
std::string CardInf() {
  const std::string id = "PCI\\VEN_" + Hex4(kPciVendorId) + "&DEV_" + Hex4(kPciDeviceId);
  return "; Zelto PCI Audio\r\n"
         "[Version]\r\nSignature=\"$CHICAGO$\"\r\nClass=MEDIA\r\nProvider=%ZeltoMfg%\r\n\r\n"
         "[Manufacturer]\r\n%ZeltoMfg%=Zelto\r\n\r\n"
         "[Zelto]\r\n%ZeltoCard.DeviceDesc%=ZeltoCard, " + id + "\r\n\r\n"
         "[ZeltoCard]\r\nAddReg=ZeltoCard.AddReg\r\nCopyFiles=ZeltoCard.CopyList\r\n\r\n"
         "[ZeltoCard.AddReg]\r\nHKR,,DevLoader,,mmdevldr.vxd\r\n"
         "HKR,Drivers\\wave\\zelto.Drv,Description,,%ZeltoCard.DeviceDesc%\r\n\r\n"
         "[ZeltoCard.CopyList]\r\nZelto.vxd\r\nZeltocfg.dll\r\nZeltodlg.dll\r\nZelto95.exe\r\n\r\n"
         "[Strings]\r\nZeltoMfg=\"Zelto\"\r\nZeltoCard.DeviceDesc=\"Zelto PCI Audio\"\r\n";
}

// Another maker's sound card, and the card maker's MIDI interface, whose driver name
// (ZeltoMid.drv) resembles the card's without being it.
std::string OtherCardInf() {
  return "[Version]\r\nSignature=\"$CHICAGO$\"\r\nClass=MEDIA\r\nProvider=%VSoundMfg%\r\n\r\n"
         "[VSound.AddReg]\r\nHKR,Drivers\\wave\\vsound.drv,Description,,%VSound.DeviceDesc%\r\n\r\n"
         "[Strings]\r\nVSoundMfg=\"VSound\"\r\nVSound.DeviceDesc=\"VSound Wave Device\"\r\n";
}
std::string MidiInterfaceInf() {
  return "[Version]\r\nSignature=\"$CHICAGO$\"\r\nClass=MEDIA\r\nProvider=%ZeltoMfg%\r\n\r\n"
         "[ZeltoMidi.AddReg]\r\nHKR,Drivers\\midi\\ZeltoMid.DRV,Description,,%ZeltoMidi.DeviceDesc%\r\n\r\n"
         "[Strings]\r\nZeltoMfg=\"Zelto\"\r\nZeltoMidi.DeviceDesc=\"Zelto MIDI Interface\"\r\n";
}

void InstallInfFiles(bool foreign) {
  const std::string inf = win::host::WindowsDirectory() + "\\INF";
  std::filesystem::create_directories(win::host::MapPath(inf + "\\OTHER"));
  WriteFile(inf + "\\oem2.inf", CardInf());
  WriteFile(inf + "\\OTHER\\ZeltoZELTO.INF", CardInf());
  if (!foreign) return;
  WriteFile(inf + "\\oem0.inf", OtherCardInf());
  WriteFile(inf + "\\oem1.inf", MidiInterfaceInf());
  WriteFile(inf + "\\OTHER\\VSoundVSOUND.INF", OtherCardInf());
  WriteFile(inf + "\\OTHER\\ZeltoZELTOMID.INF", MidiInterfaceInf());
}

void InstallCardKeys(win::TRegistry& reg, int cards) {
  reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
  for (int card = 0; card < cards; ++card) {
    const int revision = card % 2 + 1;
    const std::string hardwareId = CardRevisionKey(revision).substr(5) + "," + CardEnumKey().substr(5);
    const Values device = {{"DeviceDesc", kCardName}, {"Class", "MEDIA"}, {"Mfg", "Zelto"},
                           {"Driver", "MEDIA\\" + Hex4(MediaInstance(card))}, {"HardwareID", hardwareId}};
    // Windows 95 enumerated the card under vendor and device alone, Windows 98 under subsystem and
    // revision as well; a system updated from one to the other carries both keys.
    WriteKey(reg, CardEnumKey() + "\\" + SlotKey(card), device);
    WriteKey(reg, CardRevisionKey(revision) + "\\" + SlotKey(card), device);

    const std::string software = SoftwareKey(MediaInstance(card));
    WriteKey(reg, software, {{"DriverDesc", kCardName}, {"ProviderName", "Zelto"}, {"DevLoader", "mmdevldr.vxd"},
                             {"Driver", "Zelto.VXD"}});
    WriteKey(reg, software + "\\Drivers\\wave\\zelto.drv", {{"Description", kCardName}, {"Driver", "zelto.drv"}});
    WriteKey(reg, WaveMediaKey() + "\\zelto.drv<" + Hex4(MediaInstance(card)) + ">",
             {{"Driver", "zelto.drv"}, {"Description", std::string(kCardName) + " #" + std::to_string(card + 1)},
              {"SoftwareKey", software}, {"Active", "1"}});
  }
  WriteKey(reg, kRunKey, {{"ZeltoManager", SystemFile("Zelto95.exe")}});
  // Earlier releases of the driver named the same entry RunZeltoManager; updated systems have both.
  WriteKey(reg, kRunKey, {{"RunZeltoManager", SystemFile("Zelto95.exe")}});
  const std::string clsid = std::string("{") + kAsioClassId + "}";
  WriteKey(reg, "SOFTWARE\\ASIO\\ASIO Zelto", {{"CLSID", clsid}, {"Description", "ASIO Zelto"}});
  reg.SetRootKey(win::HKEY_CLASSES_ROOT);
  WriteKey(reg, "CLSID\\" + clsid + "\\InprocServer32", {{"ThreadingModel", "Apartment"}});
}

void InstallForeignKeys(win::TRegistry& reg) {
  reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
  const std::string otherSoftware = SoftwareKey(0);
  WriteKey(reg, std::string(kOtherVendorEnumKey) + "\\BUS_00&DEV_09&FUNC_00",
           {{"DeviceDesc", "VSound Wave Device"}, {"Class", "MEDIA"}, {"Driver", "MEDIA\\0000"}});
  WriteKey(reg, otherSoftware, {{"DriverDesc", "VSound Wave Device"}, {"ProviderName", "VSound"}});
  WriteKey(reg, WaveMediaKey() + "\\vsound.drv<0000>",
           {{"Driver", "vsound.drv"}, {"Description", "VSound Wave Device"}, {"SoftwareKey", otherSoftware}});
  const std::string midiSoftware = SoftwareKey(5);
  WriteKey(reg, std::string(kSiblingEnumKey) + "\\BUS_00&DEV_0E&FUNC_00",
           {{"DeviceDesc", "Zelto MIDI Interface"}, {"Class", "MEDIA"}, {"Driver", "MEDIA\\0005"}});
  WriteKey(reg, midiSoftware, {{"DriverDesc", "Zelto MIDI Interface"}, {"ProviderName", "Zelto"}});
  WriteKey(reg, std::string(kMediaResourcesKey) + "\\midi\\zeltomid.drv<0005>",
           {{"Driver", "zeltomid.drv"}, {"SoftwareKey", midiSoftware}});
  WriteKey(reg, kRunKey, {{"SystemTray", "SysTray.Exe"}, {"ScanRegistry", "scanregw.exe /autoscan"}});
  const std::string clsid = std::string("{") + kOtherAsioClassId + "}";
  WriteKey(reg, "SOFTWARE\\ASIO\\ASIO VSound", {{"CLSID", clsid}, {"Description", "ASIO VSound"}});
  reg.SetRootKey(win::HKEY_CLASSES_ROOT);
  WriteKey(reg, "CLSID\\" + clsid + "\\InprocServer32", {{"ThreadingModel", "Apartment"}});
}


// The wave services load the drivers named by the keys wave, wave1, ... wave9 of [drivers].
// The card takes the key that names it already, else the first free one.
void AddWaveDriver(win::TIniFile& ini) {
  for (int n = 0; n <= 9; ++n) {
    const std::string key = n == 0 ? "wave" : "wave" + std::to_string(n);
    const std::string value = ini.ReadString("drivers", key, "");
    if (win::host::EqualNoCase(value, "Zelto.DRV")) return;
    if (value.empty()) {
      ini.WriteString("drivers", key, "Zelto.DRV");
      return;
    }
  }
  throw InstallFailure("system.ini: no free wave driver entry in [drivers]");
}

void InstallProfiles(int cards, bool foreign) {
  win::TIniFile system("system.ini");
  win::TIniFile control("control.ini");
  if (foreign) {
    system.WriteString("boot", "shell", "Explorer.exe");
    system.WriteString("drivers", "timer", "timer.drv");
    system.WriteString("drivers", "midimapper", "midimap.drv");
    system.WriteString("mci", "waveaudio", "mciwave.drv");
    system.WriteString("ZeltoX", "Enabled", "1");
    system.WriteString("My Zelto", "Enabled", "1");
    control.WriteString("MMCPL", "VSoundApplet", SystemFile("vsound.cpl"));
    control.WriteString("current", "color schemes", "Windows Standard");
  }
  AddWaveDriver(system);
  system.WriteInteger("Zelto", "Cards", cards);
  for (int card = 0; card < cards; ++card) {
    const std::string section = card == 0 ? "Zelto" : "Zelto Card " + std::to_string(card + 1);
    system.WriteString(section, "Slot", SlotKey(card));
    system.WriteString(section, "SoftwareKey", SoftwareKey(MediaInstance(card)));
  }
  control.WriteString("MMCPL", "ZeltoApplet", SystemFile("Zeltocfg.dll"));
  system.UpdateFile();
  control.UpdateFile();
}

// What the mixer manager leaves after its first run: the control window's automatic section.
void InstallMixerSettings() {
  win::TIniFile settings("Zeltomix.ini");
  for (const char* box : {"chkAnalogInputs", "chkAnalogMonitors", "chkAnalogOutputs", "chkDigitalInputs",
                          "chkDigitalOutputs", "chkStayOnTop"}) {
    settings.WriteBool("Zelto", box, false);
  }
  settings.WriteInteger("Zelto", "Top", 120);
  settings.WriteInteger("Zelto", "Left", 160);
  settings.UpdateFile();
}

}  // namespace

bool Install(const InstallOptions& options, std::string* error) {
  try {
    if (options.cards < 1 || options.cards > kMaxCards) {
      throw InstallFailure("card count must be 1 to " + std::to_string(kMaxCards));
    }
    InstallDriverFiles();
    InstallInfFiles(options.foreignEntries);
    win::TRegistry reg;
    if (options.foreignEntries) InstallForeignKeys(reg);
    InstallCardKeys(reg, options.cards);
    InstallProfiles(options.cards, options.foreignEntries);
    if (options.mixerSettings) InstallMixerSettings();
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace vcard

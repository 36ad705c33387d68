// Card discovery over hostile devices: any names (numbers that overflow, signs, blanks, no
// separator, roman numerals of every kind), makers and product numbers, and device counts that
// claim more devices than there are. Discovery raises a conversion error, or fills its tables
// within their bounds (at most four cards, every recorded device one that exists), also when it
// stops with the silent abort because a counted card's control device does not open.
#include <cstdint>
#include <memory>
#include <string>

#include "card/card_tables.h"
#include "card/driver_contract.h"
#include "fuzz_support.h"
#include "host/wave/manufacturers.h"
#include "support/recording_wave_driver.h"
#include "host/wave/wave.h"
#include "host/win/exceptions.h"

using namespace card;
using win::host::RecordingWaveDriver;
using win::host::WaveDirection;
using zelto::fuzz::Check;

namespace {

// Names are mostly built from the card's own words, so that the numbers behind them are reached.
const char* const kWords[] = {
    "Zelto Analog Record ", "Zelto Analog Playback ", "Zelto S/PDIF Record ", "Zelto S/PDIF Playback ", "",
    "Analog Record-",       "S/PDIF Playback"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelto::fuzz::UseScratchHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelto::fuzz::Input input(data, size);
  auto driver = std::make_shared<RecordingWaveDriver>();
  int devices[2] = {0, 0};
  for (int i = 0; i < 48 && !input.Empty(); ++i) {
    const std::uint8_t kind = input.Byte();
    const bool out = kind & 1;
    const std::string name = kWords[(kind >> 1) % std::size(kWords)] + input.Text(40);
    const win::WORD mid = (kind & 0x40) ? win::MM_MICROSOFT : win::MM_ZELTO;
    const win::WORD pid = (kind & 0x80) ? static_cast<win::WORD>(input.Byte())
                          : out         ? kProductIdPlayback
                                        : kProductIdRecord;
    if (out) {
      driver->AddOutDevice(name, mid, pid);
    } else {
      driver->AddInDevice(name, mid, pid);
    }
    ++devices[out];
  }
  // A driver that claims more devices than it has.
  const std::uint8_t lie = input.Byte();
  if (lie & 1) driver->SetAnswer(WaveDirection::In, win::WIDM_GETNUMDEVS, lie);
  if (lie & 2) driver->SetAnswer(WaveDirection::Out, win::WODM_GETNUMDEVS, lie >> 1);
  win::host::ScopedWaveDrivers installed({driver});
  try {
    ScanCardDevices();
  } catch (const win::EConvertError&) {
    return 0;
  } catch (const win::EAbort&) {
    // A counted card whose control device does not open (the driver claimed devices it does not
    // have): the scan stops there, silently, as the control window's create handler expects.
    // What was found so far must still lie within the tables' bounds.
  }
  Check(CardCount >= 0 && CardCount <= kMaxCards, "at most four cards");
  Check(CardsPresent == (CardCount > 0), "cards present when some were counted");
  for (std::uint32_t device : InDeviceBySlot)
    Check(device < win::waveInGetNumDevs() || device == 0, "input devices exist");
  for (std::uint32_t device : OutDeviceBySlot)
    Check(device < win::waveOutGetNumDevs() || device == 0, "output devices exist");
  return 0;
}

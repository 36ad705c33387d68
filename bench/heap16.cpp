// The shared 16-bit heap: a block's whole life (allocate, translate, free), and a translation
// alone, as the driver bridge and the card service do for every configuration command.
#include <benchmark/benchmark.h>

#include "host/win/heap16.h"
#include "support/temp_host.h"

namespace {

using namespace win;

void BM_AllocateTranslateFree(benchmark::State& state) {
  zelto::test::TempHost host;
  for (auto _ : state) {
    DWORD address = WOWGlobalAllocLock16(GMEM_ZEROINIT, 640, nullptr);
    void* pointer = WOWGetVDMPointer(address, 640, TRUE);
    benchmark::DoNotOptimize(pointer);
    if (!pointer || WOWGlobalUnlockFree16(address) != 0) state.SkipWithError("heap failed");
  }
}
BENCHMARK(BM_AllocateTranslateFree)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Translate(benchmark::State& state) {
  zelto::test::TempHost host;
  DWORD address = WOWGlobalAllocLock16(GMEM_ZEROINIT, 640, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(WOWGetVDMPointer(address + 16, 4, TRUE));
  WOWGlobalUnlockFree16(address);
}
BENCHMARK(BM_Translate)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

#pragma once
// What the harnesses that build windows share (kept apart from fuzz_support.h, so that harnesses
// without windows link no user interface).

namespace zelto::fuzz {

// A scratch host folder (UseScratchHost), the offscreen platform and the application object, and
// every message box answered OK at once instead of shown. Call once, from LLVMFuzzerInitialize.
void StartHeadlessForms();

}  // namespace zelto::fuzz

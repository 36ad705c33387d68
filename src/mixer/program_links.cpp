/*
 * Storage for the icon and about-box links that the program start sets.
 */
#include "mixer/program_links.h"

namespace mixer {

win::HICON MixerIcon = 0;
std::function<forms::TCustomForm*()> InfoBox;

}  // namespace mixer

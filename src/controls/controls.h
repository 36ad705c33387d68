#pragma once
// The control kit of the mixer windows: one include for the interface of this folder.
#include "controls/bargraph.h"
#include "controls/bilingual.h"
#include "controls/levelmeter.h"
#include "controls/lumi.h"
#include "controls/slider.h"

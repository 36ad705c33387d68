#pragma once
// The Windows services of the user interface: one include for all of them.
#include "host/win/gui/icons.h"
#include "host/win/gui/messagebox.h"
#include "host/win/gui/messages.h"
#include "host/win/gui/sysmenu.h"
#include "host/win/gui/timers.h"

#pragma once
// The Windows services of the host that need no user interface: one include for all of them.
#include "host/win/broadcast.h"
#include "host/win/exceptions.h"
#include "host/win/files.h"
#include "host/win/heap16.h"
#include "host/win/paths.h"
#include "host/win/process.h"
#include "host/win/profile.h"
#include "host/win/registry.h"
#include "host/win/types.h"

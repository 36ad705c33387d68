#pragma once
// The form and control library: one include for the whole interface of this folder.
#include "host/forms/application.h"
#include "host/forms/component.h"
#include "host/forms/control.h"
#include "host/forms/form.h"
#include "host/forms/graphics.h"
#include "host/forms/object.h"
#include "host/forms/wincontrol.h"
#include "host/win/gui/gui.h"

#pragma once
// The form and control library: one include for the whole interface of this folder.

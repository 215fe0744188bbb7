#pragma once

#include "Declarations.h"
#include "HostCall.h"

namespace Script {

// The standard routines, types and constants every script sees (strings, numbers, dates,
// exceptions, Variants).
void installStandardLibrary(Declarations &declarations, Bindings &bindings);

} // namespace Script

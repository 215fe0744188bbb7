#pragma once

#include "Declarations.h"
#include "HostCall.h"

namespace Script {

// The standard classes import: TObject, TPersistent, TStrings, TStringList, TCollectionItem and
// TCollection with their members, the string-list aliases the tag binding uses, and the stream
// and notification constants.
void installStandardClasses(Declarations &declarations, Bindings &bindings);

} // namespace Script

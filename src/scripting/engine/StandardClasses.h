#pragma once

#include "Declarations.h"
#include "HostCall.h"

namespace Script {

// Largest file TStrings.LoadFromFile reads; a larger one is a run-time error.
inline constexpr qint64 MaxLoadFileSize = qint64(64) << 20;

// The standard classes import: TObject, TPersistent, TStrings, TStringList, TCollectionItem and
// TCollection with their members, the string-list aliases the tag binding uses, and the stream
// and notification constants.
void installStandardClasses(Declarations &declarations, Bindings &bindings);

} // namespace Script

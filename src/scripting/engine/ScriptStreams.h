#pragma once

#include "Declarations.h"
#include "HostCall.h"

// TStream, TMemoryStream and TFileStream for scripts: the streams the tag classes read from and
// write to. A script stream is a QIODevice; hosts take it with HostCall::objectAs<QIODevice>().
namespace Script {

void installStreamClasses(Declarations &declarations, Bindings &bindings);

} // namespace Script

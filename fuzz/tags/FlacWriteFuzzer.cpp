// Edits and saves the Vorbis comments of arbitrary bytes read as a FLAC file (see ContainerWriteCheck).
#include "ContainerWriteCheck.h"
#include "ContainerWriteFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return RunContainerWriteCheck(ContainerWriteCheck::FlacEditAndSave, data, size);
}

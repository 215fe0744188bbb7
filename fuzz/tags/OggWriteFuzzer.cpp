// Edits and saves the Vorbis comments of arbitrary bytes read as an Ogg Vorbis or Ogg Opus file (see
// ContainerWriteCheck).
#include "ContainerWriteCheck.h"
#include "ContainerWriteFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return RunContainerWriteCheck(ContainerWriteCheck::OggEditAndSave, data, size);
}

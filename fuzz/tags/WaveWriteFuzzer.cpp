// Edits and saves the INFO entries of arbitrary bytes read as a WAV file (see ContainerWriteCheck).
#include "ContainerWriteCheck.h"
#include "ContainerWriteFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return RunContainerWriteCheck(ContainerWriteCheck::WaveEditAndSave, data, size);
}

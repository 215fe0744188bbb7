// libFuzzer target for TXMLNode::LoadFromStream; see XMLFuzzInput.h.
#include "XMLFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RunXMLFuzzInput(data, size);
    return 0;
}

// One header, compiled against one library by the layer probes of CMakeLists.txt.
#include ORLENTA_PROBE_HEADER

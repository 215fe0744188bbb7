#pragma once

// Lets the calling thread, and the threads it starts afterwards, give way to the others of the
// process: background work then leaves the processor to the window's thread when both want it.
// Does nothing where the system cannot do it.
void LowerCurrentThreadPriority();

/*
 * Holds one run's globals and value stack, and a weak cache from host pointers to script wrappers
 * so that a host object met twice yields the same wrapper.
 */
#include "Runtime.h"

namespace Script {

// At least one global slot is allocated, so globals() points at storage even when the script has
// none.
Runtime::Runtime(int globalCount, int stackSize, int maxDepthValue)
    : maxDepth(maxDepthValue)
    , m_globals(new Value[size_t(std::max(globalCount, 1))])
    , m_stack(new Value[size_t(stackSize)])
{
    sp = m_stack.get();
    fp = sp;
    stackEnd = sp + stackSize;
}

void Runtime::throwInterrupted()
{
    RuntimeError error(ErrorKind::CustomError, QStringLiteral("Script interrupted"));
    error.fatal = true;
    throw error;
}

std::shared_ptr<ScriptObject> Runtime::cachedWrapper(const void *native, const ClassInfo *cls) const
{
    const auto it = m_wrappers.constFind(native);
    if (it == m_wrappers.cend())
        return nullptr;
    auto object = it->lock();
    // A wrapper is not reused if it has expired, been freed or has another class; the caller then
    // gets null.
    if (object && object->classInfo() == cls && !object->isFreed())
        return object;
    return nullptr;
}

void Runtime::cacheWrapper(const void *native, const std::shared_ptr<ScriptObject> &object)
{
    m_wrappers.insert(native, object);
}

} // namespace Script

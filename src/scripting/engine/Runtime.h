#pragma once

#include "ScriptError.h"
#include "Value.h"

#include <QHash>

#include <atomic>
#include <memory>

// The state of one script run: globals, the value stack, the current exception and the objects
// handed out by the host.
namespace Script {

class Bindings;

class Runtime
{
public:
    Runtime(int globalCount, int stackSize, int maxDepth);
    Runtime(const Runtime &) = delete;
    Runtime &operator=(const Runtime &) = delete;

    Value *globals() { return m_globals.get(); }

    // Frames of script routines and the argument slots of host calls live on one stack.
    Value *sp = nullptr;
    Value *fp = nullptr;
    Value *stackEnd = nullptr;
    int depth = 0;
    int maxDepth = 0;

    const std::atomic<bool> *interruptFlag = nullptr;
    void checkInterrupt() const
    {
        if (interruptFlag && interruptFlag->load(std::memory_order_relaxed))
            throwInterrupted();
    }
    [[noreturn]] static void throwInterrupted();

    // Recursion is bounded by the native stack the run may use, whatever the frame sizes are.
    const char *nativeStackBase = nullptr;
    std::ptrdiff_t nativeStackLimit = 0;
    bool nativeStackExhausted() const
    {
        char probe = 0;
        return nativeStackBase && (nativeStackBase - &probe) > nativeStackLimit;
    }

    // The exception an `except` part is handling (ExceptionType, ExceptionParam).
    ErrorKind exceptionKind = ErrorKind::NoError;
    QString exceptionParam;
    std::unique_ptr<RuntimeError> lastException;

    const Bindings *bindings = nullptr;
    void *hostData = nullptr; // what the host gave the engine for this run

    // One script object per host object, so that identity comparisons of host objects hold.
    std::shared_ptr<ScriptObject> cachedWrapper(const void *native, const ClassInfo *cls) const;
    void cacheWrapper(const void *native, const std::shared_ptr<ScriptObject> &object);

private:
    std::unique_ptr<Value[]> m_globals;
    std::unique_ptr<Value[]> m_stack;
    QHash<const void *, std::weak_ptr<ScriptObject>> m_wrappers;
};

} // namespace Script

/*
 * Evaluates the call nodes of the script tree through two shared paths: callHost for functions
 * bound by the host, and callScript for script routines. Both reserve argument slots on the
 * runtime's value stack through StackSlots, which empties them and rewinds sp on every exit,
 * raises included. Host functions are looked up in the bindings and cached per call site until the
 * bindings' generation or the object's class changes.
 */
#include "CallNodes.h"

#include "ValueOps.h"
#include "platform/Exceptions.h"

#include <new>

namespace Script {

namespace {

// Reserves `count` slots on the value stack and gives them back (emptied) when it goes.
class StackSlots
{
public:
    // Raises OutOfStackRange when fewer than count slots remain, for example 3 left and 4 asked.
    // The raise comes before sp moves, and no destructor runs for a constructor that throws.
    StackSlots(Runtime &rt, int count)
        : m_rt(rt)
        , m_base(rt.sp)
        , m_count(count)
    {
        if (rt.stackEnd - rt.sp < count)
            raise(ErrorKind::OutOfStackRange);
        rt.sp += count;
    }
    // Rewinding to m_base assumes reservations end in reverse order of creation, as the scoped
    // locals here do.
    ~StackSlots()
    {
        for (int i = 0; i < m_count; ++i)
            m_base[i] = Value();
        m_rt.sp = m_base;
    }
    Value *base() const { return m_base; }

private:
    Runtime &m_rt;
    Value *m_base;
    int m_count;
};

} // namespace

const HostFunction &MemberSite::resolve(Runtime &rt, const ClassInfo *cls)
{
    // Looks the member up again when the site meets a new class or the bindings' generation has
    // moved. A missing member is cached too, and it raises CannotImport as Owner.member on each
    // call.
    if (cls != cachedClass || cachedGeneration != rt.bindings->generation()) {
        cachedFunction = rt.bindings->findMember(cls, *member, setter);
        cachedClass = cls;
        cachedGeneration = rt.bindings->generation();
    }
    if (!cachedFunction)
        raise(ErrorKind::CannotImport, member->owner->name + QStringLiteral(".") + member->name);
    return *cachedFunction;
}

void callHost(Runtime &rt, const HostFunction &function, ScriptObject *self, std::vector<ExprPtr> &args,
    const std::vector<Param> &params, Expr *extra, Value &out, const ClassInfo *target)
{
    // A script of host calls only (no loop, no routine) stops at the next call too.
    rt.checkInterrupt();
    // n counts the arguments plus a property set's assigned value, and tmp[n] takes the result. A
    // set with one index argument uses tmp[0] for the index, tmp[1] for the value and tmp[2] for
    // the result.
    const int n = int(args.size()) + (extra ? 1 : 0);
    StackSlots reserved(rt, n + 1);
    Value *tmp = reserved.base();
    Value *inlinePointers[8];
    std::vector<Value *> morePointers;
    Value **argv = inlinePointers;
    if (n > 8) {
        morePointers.resize(size_t(n));
        argv = morePointers.data();
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (i < params.size() && params[i].byRef()) {
            // The unused value slot keeps an element's storage alive for the call.
            argv[i] = args[i]->ownedRef(rt, tmp[i].h);
        } else {
            args[i]->eval(rt, tmp[i]);
            argv[i] = &tmp[i];
        }
    }
    if (extra) {
        extra->eval(rt, tmp[n - 1]);
        argv[n - 1] = &tmp[n - 1];
    }
    HostCall call(rt, self, argv, n, tmp[n], target);
    // Objects that mirror host data: Self and the object arguments.
    ScriptObject *mirrored[9];
    // Self plus at most 8 object arguments fit. Nil and freed objects, and arguments past the
    // declared parameters, are left out.
    int mirroredCount = 0;
    if (self)
        mirrored[mirroredCount++] = self;
    for (size_t i = 0; i < args.size() && mirroredCount < 9; ++i)
        if (i < params.size() && params[i].type && params[i].type->kind == TypeKind::Class)
            if (ScriptObject *o = objectOf(*argv[i]); o && !o->isFreed())
                mirrored[mirroredCount++] = o;
    try {
        for (int i = 0; i < mirroredCount; ++i)
            mirrored[i]->beforeHostCall();
        function(call);
        // afterHostCall is skipped for objects the call freed, and for all of them when the
        // function throws.
        for (int i = 0; i < mirroredCount; ++i)
            if (!mirrored[i]->isFreed())
                mirrored[i]->afterHostCall();
    } catch (const ::Exception &e) {
        // A host Exception becomes a script Exception error with the same message, and bad_alloc
        // becomes OutOfMemory. Other exception types pass through unchanged.
        raise(ErrorKind::Exception, e.message());
    } catch (const std::bad_alloc &) {
        raise(ErrorKind::OutOfMemory);
    }
    // The result is moved out before reserved empties tmp on return.
    out = std::move(tmp[n]);
}

void callScript(Runtime &rt, const ScriptRoutine &routine, std::vector<ExprPtr> &args, Value &out)
{
    if (rt.depth >= rt.maxDepth || rt.nativeStackExhausted())
        raise(ErrorKind::OutOfStackRange);
    rt.checkInterrupt();
    StackSlots frame(rt, routine.frameSize);
    Value *base = frame.base();
    const auto &params = routine.sig.params;
    for (size_t i = 0; i < args.size(); ++i) {
        // Parameters start at firstParamSlot, and base[0] takes the result when the routine has
        // one.
        Value &slot = base[size_t(routine.firstParamSlot) + i];
        if (params[i].byRef()) {
            // The slot's heap reference, unused by a var parameter, keeps the storage of an
            // element alive until the routine returns, whatever it does to the array.
            slot.p = args[i]->ownedRef(rt, slot.h);
        } else {
            args[i]->eval(rt, slot);
            if (params[i].type->isAggregateValue())
                slot = copyValue(slot, params[i].type);
        }
    }
    Value *savedFp = rt.fp;
    rt.fp = base;
    ++rt.depth;
    // Declared after frame, so it is destroyed first: fp and depth are restored on any exit, a
    // raise from the body included, before the frame's slots are emptied.
    struct Restore
    {
        Runtime &rt;
        Value *fp;
        ~Restore()
        {
            rt.fp = fp;
            --rt.depth;
        }
    } restore {rt, savedFp};
    if (routine.body)
        run(routine.body.get(), rt);
    if (routine.sig.result)
        out = std::move(base[0]);
}

ScriptObject *evalObject(Runtime &rt, Expr *e, Value &holder)
{
    // holder keeps the evaluated object's value alive for the caller. A nil or freed object raises
    // NullPointerException.
    e->eval(rt, holder);
    ScriptObject *object = objectOf(holder);
    if (!object || object->isFreed())
        raise(ErrorKind::NullPointerException);
    return object;
}

void HostCallExpr::eval(Runtime &rt, Value &out)
{
    if (cachedGeneration != rt.bindings->generation()) {
        cached = rt.bindings->find(routine->key);
        cachedGeneration = rt.bindings->generation();
    }
    if (!cached)
        raise(ErrorKind::CannotImport, routine->name);
    callHost(rt, *cached, nullptr, args, routine->sig.params, nullptr, out);
}

void MethodCallExpr::eval(Runtime &rt, Value &out)
{
    Value holder;
    ScriptObject *self = evalObject(rt, object.get(), holder);
    callHost(rt, site.resolve(rt, self->classInfo()), self, args, site.member->sig.params, nullptr, out);
}

void PropertyGetExpr::eval(Runtime &rt, Value &out)
{
    Value holder;
    ScriptObject *self = evalObject(rt, object.get(), holder);
    callHost(rt, site.resolve(rt, self->classInfo()), self, args, site.member->sig.params, nullptr, out);
}

Flow PropertySetStmt::exec(Runtime &rt)
{
    Value holder;
    ScriptObject *self = evalObject(rt, object.get(), holder);
    Value discard;
    callHost(rt, site.resolve(rt, self->classInfo()), self, args, site.member->sig.params, value.get(), discard);
    return Flow::Normal;
}

void ConstructorExpr::eval(Runtime &rt, Value &out)
{
    callHost(rt, site.resolve(rt, target), nullptr, args, site.member->sig.params, nullptr, out, target);
    // target is both the class the constructor is looked up in and the target passed to HostCall.
    // A result with no heap reference raises CouldNotCallProc.
    if (!out.h)
        raise(ErrorKind::CouldNotCallProc);
}

void ProcVarCallExpr::eval(Runtime &rt, Value &out)
{
    Value v;
    proc->eval(rt, v);
    // A nil procedure variable raises NullPointerException; otherwise v.p is the routine to run.
    if (!v.p)
        raise(ErrorKind::NullPointerException);
    callScript(rt, *static_cast<const ScriptRoutine *>(v.p), args, out);
}

Flow FreeStmt::exec(Runtime &rt)
{
    Value v;
    object->eval(rt, v);
    ScriptObject *o = objectOf(v);
    // Freeing nil does nothing. An object owned by the host is refused, and freeing an already
    // freed object raises NullPointerException.
    if (!o)
        return Flow::Normal;
    if (!o->ownedByScript())
        raise(ErrorKind::Exception, QStringLiteral("A script cannot free an object of the host"));
    if (o->isFreed())
        raise(ErrorKind::NullPointerException);
    o->release();
    return Flow::Normal;
}

} // namespace Script

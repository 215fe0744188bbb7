// Semantic checks of the compiler: assignment compatibility, conversions and operator typing.
#include "Parser.h"

namespace Script {

namespace {

// Allocates a node and sets its static type, and does nothing else.
template <class T>
std::unique_ptr<T> node(const Type *type)
{
    auto n = std::make_unique<T>();
    n->type = type;
    return n;
}

// This is for nodes whose single operand field is `e`.
template <class T>
ExprPtr unary(const Type *type, ExprPtr e)
{
    auto n = node<T>(type);
    n->e = std::move(e);
    return n;
}

// This is for nodes with operand fields `l` and `r`.
template <class T>
std::unique_ptr<T> makeBinary(const Type *type, ExprPtr l, ExprPtr r)
{
    auto n = node<T>(type);
    n->l = std::move(l);
    n->r = std::move(r);
    return n;
}

// Maps the operator to an `IntBinary` specialised for that op, so the op is fixed at compile time,
// and records the integer kind it is computed in. Divide yields nullptr, but binary sends Divide
// to real division, so the shown caller never gets it.
ExprPtr intArith(BinOp op, IntKind kind, const Type *type, ExprPtr l, ExprPtr r)
{
    // The lambda moves `l` and `r` out of the enclosing call's parameters, so it may run only once
    // per call.
    auto make = [&](auto n) {
        n->kind = kind;
        n->type = type;
        n->l = std::move(l);
        n->r = std::move(r);
        return ExprPtr(std::move(n));
    };
    switch (op) {
    case BinOp::Add:
        return make(std::make_unique<IntBinary<BinOp::Add>>());
    case BinOp::Sub:
        return make(std::make_unique<IntBinary<BinOp::Sub>>());
    case BinOp::Mul:
        return make(std::make_unique<IntBinary<BinOp::Mul>>());
    case BinOp::IntDiv:
        return make(std::make_unique<IntBinary<BinOp::IntDiv>>());
    case BinOp::Mod:
        return make(std::make_unique<IntBinary<BinOp::Mod>>());
    case BinOp::And:
        return make(std::make_unique<IntBinary<BinOp::And>>());
    case BinOp::Or:
        return make(std::make_unique<IntBinary<BinOp::Or>>());
    case BinOp::Xor:
        return make(std::make_unique<IntBinary<BinOp::Xor>>());
    case BinOp::Shl:
        return make(std::make_unique<IntBinary<BinOp::Shl>>());
    case BinOp::Shr:
        return make(std::make_unique<IntBinary<BinOp::Shr>>());
    case BinOp::Divide:
        break;
    }
    return nullptr;
}

// Every CmpOp has its own specialisation, and nullptr is reached only for a value outside the
// enum.
ExprPtr intCompare(CmpOp op, const Type *type, ExprPtr l, ExprPtr r)
{
    auto make = [&](auto n) {
        n->type = type;
        n->l = std::move(l);
        n->r = std::move(r);
        return ExprPtr(std::move(n));
    };
    switch (op) {
    case CmpOp::Eq:
        return make(std::make_unique<IntCompare<CmpOp::Eq>>());
    case CmpOp::Ne:
        return make(std::make_unique<IntCompare<CmpOp::Ne>>());
    case CmpOp::Lt:
        return make(std::make_unique<IntCompare<CmpOp::Lt>>());
    case CmpOp::Gt:
        return make(std::make_unique<IntCompare<CmpOp::Gt>>());
    case CmpOp::Le:
        return make(std::make_unique<IntCompare<CmpOp::Le>>());
    case CmpOp::Ge:
        return make(std::make_unique<IntCompare<CmpOp::Ge>>());
    }
    return nullptr;
}

// Any token other than the five listed maps to Ge, so only comparison tokens may be passed.
CmpOp cmpOf(Tok t)
{
    switch (t) {
    case Tok::Equal:
        return CmpOp::Eq;
    case Tok::NotEqual:
        return CmpOp::Ne;
    case Tok::Less:
        return CmpOp::Lt;
    case Tok::Greater:
        return CmpOp::Gt;
    case Tok::LessEqual:
        return CmpOp::Le;
    default:
        return CmpOp::Ge;
    }
}

// Any token not listed falls back to Shr, so only arithmetic and logical operator tokens may be
// passed.
BinOp binOf(Tok t)
{
    switch (t) {
    case Tok::Plus:
        return BinOp::Add;
    case Tok::Minus:
        return BinOp::Sub;
    case Tok::Star:
        return BinOp::Mul;
    case Tok::Slash:
        return BinOp::Divide;
    case Tok::KwDiv:
        return BinOp::IntDiv;
    case Tok::KwMod:
        return BinOp::Mod;
    case Tok::KwAnd:
        return BinOp::And;
    case Tok::KwOr:
        return BinOp::Or;
    case Tok::KwXor:
        return BinOp::Xor;
    case Tok::KwShl:
        return BinOp::Shl;
    default:
        return BinOp::Shr;
    }
}

// Decides whether fold may evaluate a node while compiling. The answer is true only for binary
// nodes with two constant operands, for the listed unary nodes with a constant operand, and for
// set constructors whose elements are all constant (an empty one counts). Any other node,
// ArrayConstructor included, is never folded.
bool childrenConstant(Expr *e)
{
    if (auto *b = dynamic_cast<BinaryExpr *>(e))
        return b->l->isConstant() && b->r->isConstant();
#define UNARY(T)                                                                                                       \
    if (auto *u = dynamic_cast<T *>(e))                                                                                \
        return u->e->isConstant();
    UNARY(IntToReal)
    UNARY(CharToStr)
    UNARY(OrdinalCast)
    UNARY(NegInt)
    UNARY(NegReal)
    UNARY(NotBool)
    UNARY(NotInt)
    UNARY(SuccPredExpr)
    UNARY(ToVariantExpr)
#undef UNARY
    if (auto *s = dynamic_cast<SetConstructor *>(e)) {
        for (auto &x : s->elements)
            if (!x->isConstant())
                return false;
        return true;
    }
    return false;
}

bool isUnsigned(IntKind kind)
{
    return kind == IntKind::Byte || kind == IntKind::Word || kind == IntKind::Cardinal;
}

// The type an integer operation is computed in: the wider of its operands' types, at least
// Integer. Int64 when either is Int64; with a Cardinal, Cardinal when the other operand is unsigned
// too (a constant that is not negative counts as such, so `C - 1` stays a Cardinal) and Int64 when
// it may be negative.
IntKind operationKind(const Expr &l, const Expr &r)
{
    const IntKind a = l.type->intKind, b = r.type->intKind;
    if (a == IntKind::Int64 || b == IntKind::Int64)
        return IntKind::Int64;
    // For example, Byte + Word is computed as Integer, Cardinal + an Integer variable as Int64,
    // and Cardinal + the constant 1 as Cardinal.
    if (a != IntKind::Cardinal && b != IntKind::Cardinal)
        return IntKind::Integer;
    const auto unsignedOperand = [](const Expr &e) {
        if (isUnsigned(e.type->intKind))
            return true;
        const auto *c = dynamic_cast<const ConstExpr *>(&e);
        return c && c->value.i >= 0;
    };
    return unsignedOperand(l) && unsignedOperand(r) ? IntKind::Cardinal : IntKind::Int64;
}

// Shifts move the bits of their left operand: its type decides, at least Integer.
IntKind shiftKind(IntKind left)
{
    return left == IntKind::Int64 || left == IntKind::Cardinal ? left : IntKind::Integer;
}

} // namespace

const Type *Parser::integerType(IntKind kind)
{
    // Looks up the builtin type whose name matches the kind.
    return builtin(intKindName(kind));
}

ExprPtr Parser::constant(const Type *type, const Value &v)
{
    auto c = node<ConstExpr>(type);
    c->value = v;
    return c;
}

// Evaluates a tree with all-constant operands once, on the parser's fold runtime, and replaces it
// with a ConstExpr of the same type. For example, the node for 2 * 3 becomes the constant 6. A
// divide-by-zero during evaluation is reported as "Divide by Zero" and any other runtime error as
// "Math Error". Trees that are not constant come back unchanged.
ExprPtr Parser::fold(ExprPtr e)
{
    if (!childrenConstant(e.get()))
        return e;
    Value v;
    try {
        e->eval(*m_foldRuntime, v);
    } catch (const RuntimeError &error) {
        fail(error.kind == ErrorKind::DivideByZero ? QStringLiteral("Divide by Zero") : QStringLiteral("Math Error"));
    }
    return constant(e->type, v);
}

// Keeps one Set type per element type, keyed by the element's address. A second request for the
// same element therefore returns the same pointer, and coerce's `s == target` shortcut applies.
const Type *Parser::setTypeOf(const Type *elem)
{
    const QString key = QString::number(quintptr(elem));
    if (const Type *t = m_setTypes.value(key))
        return t;
    Type *t = newType(TypeKind::Set, QStringLiteral("set of ") + elem->name);
    t->elem = elem;
    m_setTypes.insert(key, t);
    return t;
}

// An integer passes unchanged and a Variant is converted to Int64. Anything else is a type
// mismatch.
ExprPtr Parser::toInteger(ExprPtr e)
{
    if (e->type->kind == TypeKind::Integer)
        return e;
    if (e->type->kind == TypeKind::Variant)
        return coerce(std::move(e), builtin("Int64"));
    fail(QStringLiteral("Type mismatch"));
}

// The identical type is always accepted, and otherwise the target kind decides. Integer widens to
// Real and Char to String, and scalars, enums, classes and nil go into a Variant. A Variant
// converts back only to Integer, Real, String, Char or Boolean. An enum target accepts only its
// own type.
bool Parser::assignable(const Expr *e, const Type *target) const
{
    const Type *s = e->type;
    if (s == target)
        return true;
    switch (target->kind) {
    case TypeKind::Integer:
        return s->kind == TypeKind::Integer || s->kind == TypeKind::Variant;
    case TypeKind::Real:
        return s->kind == TypeKind::Integer || s->kind == TypeKind::Real || s->kind == TypeKind::Variant;
    case TypeKind::String:
        return s->kind == TypeKind::String || s->kind == TypeKind::Char || s->kind == TypeKind::Variant;
    case TypeKind::Char:
    case TypeKind::Boolean:
        return s->kind == target->kind || s->kind == TypeKind::Variant;
    case TypeKind::Variant:
        return s->kind == TypeKind::Integer || s->kind == TypeKind::Real || s->kind == TypeKind::String
            || s->kind == TypeKind::Char || s->kind == TypeKind::Boolean || s->kind == TypeKind::Enum
            || s->kind == TypeKind::Class || s->kind == TypeKind::Nil;
    case TypeKind::Set:
        return (s->kind == TypeKind::Set && s->elem == target->elem) || s->kind == TypeKind::BracketList;
    // A bracket list or nil fits any array. Another array fits when its element type is identical,
    // or with any element type when the target is marked constArray.
    case TypeKind::DynArray:
    case TypeKind::OpenArray:
        return s->kind == TypeKind::BracketList || s->kind == TypeKind::Nil
            || ((s->kind == TypeKind::DynArray || s->kind == TypeKind::OpenArray)
                && (s->elem == target->elem || target->constArray));
    case TypeKind::Class:
        return s->kind == TypeKind::Nil || (s->kind == TypeKind::Class && s->cls->inheritsFrom(target->cls));
    case TypeKind::Procedure:
        return s->kind == TypeKind::Nil || (s->kind == TypeKind::Procedure && s->sig->sameAs(*target->sig));
    default:
        return false;
    }
}

// The source is first turned into a value, then checked with assignable, which fails with "Type
// mismatch". Conversions are inserted according to the target kind, and those with constant
// operands are folded. Bracket lists become set or array constructors with each element coerced in
// turn, so nested lists convert recursively.
ExprPtr Parser::coerce(ExprPtr e, const Type *target)
{
    e = requireValue(std::move(e));
    const Type *s = e->type;
    if (s == target)
        return e;
    if (!assignable(e.get(), target))
        fail(QStringLiteral("Type mismatch"));
    if (s->kind == TypeKind::Variant && target->kind != TypeKind::Variant)
        return unary<FromVariantExpr>(target, std::move(e));
    switch (target->kind) {
    case TypeKind::Integer:
        // An Int64 target takes any integer as it is. Any other kind gets a truncating OrdinalCast
        // whenever the kinds differ, and with a constant source that cast folds into a constant of
        // the target type.
        if (target->intKind != IntKind::Int64 && s->intKind != target->intKind) {
            auto n = node<OrdinalCast>(target);
            n->e = std::move(e);
            n->kind = target->intKind;
            n->truncate = true;
            return fold(std::move(n));
        }
        return e;
    case TypeKind::Real:
        if (s->kind == TypeKind::Integer)
            return fold(unary<IntToReal>(target, std::move(e)));
        return e;
    case TypeKind::String:
        if (s->kind == TypeKind::Char)
            return fold(unary<CharToStr>(target, std::move(e)));
        return e;
    case TypeKind::Variant:
        return unary<ToVariantExpr>(target, std::move(e));
    case TypeKind::Set: {
        if (s->kind != TypeKind::BracketList)
            return e;
        // This relies on a BracketList-typed expression being a BracketListExpr. Its elements are
        // moved out, and the list node is dropped along with `e`.
        auto list = static_cast<BracketListExpr *>(e.get());
        auto n = node<SetConstructor>(target);
        for (auto &x : list->elements)
            n->elements.push_back(coerce(std::move(x), target->elem));
        return fold(std::move(n));
    }
    case TypeKind::DynArray:
    case TypeKind::OpenArray: {
        if (s->kind != TypeKind::BracketList)
            return e;
        auto list = static_cast<BracketListExpr *>(e.get());
        auto n = node<ArrayConstructor>(target);
        for (auto &x : list->elements)
            n->elements.push_back(coerce(std::move(x), target->elem));
        // Array constructors are not folded, because childrenConstant never accepts them.
        return n;
    }
    default:
        return e;
    }
}

// Integer negation is computed in Integer, or in Int64 for Int64 and Cardinal operands. A Variant
// is negated as a Variant subtraction from a default-valued Integer constant.
ExprPtr Parser::negate(ExprPtr e)
{
    const Type *t = e->type;
    if (t->kind == TypeKind::Integer) {
        // At least Integer; a negated Cardinal needs Int64.
        const IntKind kind
            = t->intKind == IntKind::Int64 || t->intKind == IntKind::Cardinal ? IntKind::Int64 : IntKind::Integer;
        auto n = node<NegInt>(integerType(kind));
        n->kind = kind;
        n->e = std::move(e);
        return fold(std::move(n));
    }
    if (t->kind == TypeKind::Real)
        return fold(unary<NegReal>(t, std::move(e)));
    if (t->kind == TypeKind::Variant) {
        auto n = makeBinary<VariantBinary>(
            t, unary<ToVariantExpr>(t, constant(builtin("Integer"), Value())), std::move(e));
        n->op = BinOp::Sub;
        return n;
    }
    fail(QStringLiteral("Type mismatch"));
}

// A Boolean uses NotBool. An integer uses the bitwise NotInt in shiftKind's kind, so Int64 and
// Cardinal keep their kind and narrower kinds become Integer.
ExprPtr Parser::logicalNot(ExprPtr e)
{
    const Type *t = e->type;
    if (t->kind == TypeKind::Boolean)
        return fold(unary<NotBool>(t, std::move(e)));
    if (t->kind == TypeKind::Integer) {
        const IntKind kind = shiftKind(t->intKind);
        auto n = node<NotInt>(integerType(kind));
        n->kind = kind;
        n->e = std::move(e);
        return fold(std::move(n));
    }
    fail(QStringLiteral("Type mismatch"));
}

// Dispatch order matters here. Any Variant operand makes the whole operation a Variant one. Then
// come set ops, string concatenation, arithmetic, boolean logic, and finally the integer-only ops.
ExprPtr Parser::binary(Tok tok, ExprPtr l, ExprPtr r)
{
    l = requireValue(std::move(l));
    r = requireValue(std::move(r));
    const BinOp op = binOf(tok);
    const Type *a = l->type, *b = r->type;
    const Type *variant = builtin("Variant");
    if (a->kind == TypeKind::Variant || b->kind == TypeKind::Variant) {
        auto n = makeBinary<VariantBinary>(variant, coerce(std::move(l), variant), coerce(std::move(r), variant));
        n->op = op;
        return n;
    }
    // Either operand being a set is enough. The other operand is coerced to that set type, which
    // turns a bracket list into a SetConstructor.
    const bool setOp = op == BinOp::Add || op == BinOp::Sub || op == BinOp::Mul;
    if (setOp && (a->kind == TypeKind::Set || b->kind == TypeKind::Set)) {
        const Type *setType = a->kind == TypeKind::Set ? a : b;
        auto n = makeBinary<SetBinary>(setType, coerce(std::move(l), setType), coerce(std::move(r), setType));
        n->op = op;
        return n;
    }
    // Two Chars joined with + concatenate into a string.
    if (op == BinOp::Add && a->isStringLike() && b->isStringLike()) {
        const Type *str = builtin("string");
        return fold(makeBinary<StrConcat>(str, coerce(std::move(l), str), coerce(std::move(r), str)));
    }
    switch (op) {
    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul:
    case BinOp::Divide:
        if (a->isNumeric() && b->isNumeric()) {
            // For example, Byte + Word becomes an Integer IntBinary, while 7 / 2 always goes to
            // RealBinary on Double and gives 3.5.
            if (op != BinOp::Divide && a->kind == TypeKind::Integer && b->kind == TypeKind::Integer) {
                const IntKind kind = operationKind(*l, *r);
                return fold(intArith(op, kind, integerType(kind), std::move(l), std::move(r)));
            }
            const Type *real = builtin("Double");
            auto n = makeBinary<RealBinary>(real, coerce(std::move(l), real), coerce(std::move(r), real));
            n->op = op;
            return fold(std::move(n));
        }
        break;
    case BinOp::And:
    case BinOp::Or:
    case BinOp::Xor:
        if (a->kind == TypeKind::Boolean && b->kind == TypeKind::Boolean) {
            if (op == BinOp::And)
                return fold(makeBinary<BoolAnd>(a, std::move(l), std::move(r)));
            if (op == BinOp::Or)
                return fold(makeBinary<BoolOr>(a, std::move(l), std::move(r)));
            return fold(makeBinary<BoolXor>(a, std::move(l), std::move(r)));
        }
        // And, Or and Xor on two integers continue below as bitwise ops.
        [[fallthrough]];
    default:
        if (a->kind == TypeKind::Integer && b->kind == TypeKind::Integer) {
            const bool shift = op == BinOp::Shl || op == BinOp::Shr;
            // A shift takes its kind from the left operand alone, so Int64 shl n stays Int64
            // whatever n is.
            const IntKind kind = shift ? shiftKind(a->intKind) : operationKind(*l, *r);
            return fold(intArith(op, kind, integerType(kind), std::move(l), std::move(r)));
        }
        break;
    }
    fail(QStringLiteral("Type mismatch"));
}

// The checks run in order: Variant, integer, mixed numeric via Double, Char or Boolean by ordinal,
// enum equality, strings, references by identity, then sets. The first case that fits builds the
// node.
ExprPtr Parser::comparison(Tok tok, ExprPtr l, ExprPtr r)
{
    l = requireValue(std::move(l));
    r = requireValue(std::move(r));
    const CmpOp op = cmpOf(tok);
    const Type *boolean = builtin("Boolean");
    const Type *a = l->type, *b = r->type;
    const bool equality = op == CmpOp::Eq || op == CmpOp::Ne;
    if (a->kind == TypeKind::Variant || b->kind == TypeKind::Variant) {
        const Type *variant = builtin("Variant");
        auto n = makeBinary<VariantCompare>(boolean, coerce(std::move(l), variant), coerce(std::move(r), variant));
        n->op = op;
        return n;
    }
    if (a->kind == TypeKind::Integer && b->kind == TypeKind::Integer)
        return fold(intCompare(op, boolean, std::move(l), std::move(r)));
    if (a->isNumeric() && b->isNumeric()) {
        const Type *real = builtin("Double");
        auto n = makeBinary<RealCompare>(boolean, coerce(std::move(l), real), coerce(std::move(r), real));
        n->op = op;
        return fold(std::move(n));
    }
    if ((a->kind == TypeKind::Char && b->kind == TypeKind::Char)
        || (a->kind == TypeKind::Boolean && b->kind == TypeKind::Boolean))
        return fold(intCompare(op, boolean, std::move(l), std::move(r)));
    // Two enums compare only with = or <>, and only when both have the identical type.
    if (a->kind == TypeKind::Enum && a == b && equality)
        return fold(intCompare(op, boolean, std::move(l), std::move(r)));
    if (a->isStringLike() && b->isStringLike()) {
        const Type *str = builtin("string");
        auto n = makeBinary<StrCompare>(boolean, coerce(std::move(l), str), coerce(std::move(r), str));
        n->op = op;
        return fold(std::move(n));
    }
    auto isRef = [](const Type *t) {
        return t->kind == TypeKind::Class || t->kind == TypeKind::Nil || t->kind == TypeKind::Procedure
            || t->kind == TypeKind::DynArray;
    };
    // Class, nil, procedure and dynamic-array values compare only with = and <>. Kinds must match
    // unless one side is nil, and the class types themselves are not checked.
    if (equality && isRef(a) && isRef(b)
        && (a->kind == b->kind || a->kind == TypeKind::Nil || b->kind == TypeKind::Nil)) {
        auto n = makeBinary<RefCompare>(boolean, std::move(l), std::move(r));
        n->equal = op == CmpOp::Eq;
        return n;
    }
    // Sets support =, <>, <= (subset) and >= (superset). Lt and Gt are refused.
    if ((a->kind == TypeKind::Set || b->kind == TypeKind::Set) && op != CmpOp::Lt && op != CmpOp::Gt) {
        const Type *setType = a->kind == TypeKind::Set ? a : b;
        auto n = makeBinary<SetCompare>(boolean, coerce(std::move(l), setType), coerce(std::move(r), setType));
        n->op = op;
        return n;
    }
    fail(QStringLiteral("Type mismatch"));
}

// A bracket list on the right becomes an InListExpr that tests the elements one by one without
// building a set. That is why strings and values outside 0..255 are allowed there.
ExprPtr Parser::membership(ExprPtr l, ExprPtr r)
{
    l = requireValue(std::move(l));
    const Type *boolean = builtin("Boolean");
    const Type *a = l->type;
    if (r->type->kind == TypeKind::BracketList) {
        auto *list = static_cast<BracketListExpr *>(r.get());
        auto n = node<InListExpr>(boolean);
        if (a->isStringLike()) {
            const Type *str = builtin("string");
            n->strings = true;
            n->item = coerce(std::move(l), str);
            for (auto &x : list->elements)
                n->elements.push_back(coerce(std::move(x), str));
            return n;
        }
        if (!a->isOrdinal())
            fail(QStringLiteral("Type mismatch"));
        for (auto &x : list->elements) {
            // Integer elements are kept as they are instead of being coerced to the item's kind.
            // For a Byte B, `B in [300]` therefore compares against 300 rather than a truncated
            // value.
            if (x->type->kind == TypeKind::Integer && a->kind == TypeKind::Integer)
                n->elements.push_back(std::move(x));
            else
                n->elements.push_back(coerce(std::move(x), a));
        }
        n->item = std::move(l);
        return n;
    }
    // With a set on the right, the item's type must be the set's element type, or both must be
    // integers, or both must share a kind other than Enum. An enum item must therefore have the
    // identical enum type.
    if (r->type->kind != TypeKind::Set)
        fail(QStringLiteral("Type mismatch"));
    const Type *elem = r->type->elem;
    if (!(a == elem || (a->kind == TypeKind::Integer && elem->kind == TypeKind::Integer)
            || (a->kind == elem->kind && a->kind != TypeKind::Enum)))
        fail(QStringLiteral("Type mismatch"));
    return makeBinary<InSetExpr>(boolean, std::move(l), std::move(r));
}

} // namespace Script

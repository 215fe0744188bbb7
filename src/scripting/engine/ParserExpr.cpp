/*
 * Parses expressions by recursive descent over four precedence levels: parseExpression takes
 * relational operators, `in` and `is`; parseSimpleExpression takes `+`, `-`, `or` and `xor`;
 * parseTerm takes multiplicative operators, `and`, shifts and `as`; parseFactor takes literals,
 * unary operators, `@`, `Chr`/`Ord` and identifiers. Each level builds typed Expr nodes and leaves
 * operand typing and constant folding to the type rules (binary, comparison, coerce, fold). An
 * identifier is resolved against the open `with` frames first, then the scopes, and parseSelectors
 * then applies any chain of `.member`, `[index]` and procedural calls. Two counters bound the
 * input: ExprDepth caps factor nesting through m_depth, and countOperator caps the operators and
 * selectors of one outermost expression. Reads of host routines, properties, methods and
 * constructors are recorded in m_program.uses through noteUse.
 */
#include "Parser.h"

namespace Script {

namespace {

// Deepest factor nesting allowed; every parseFactor call adds one level to m_depth, so
// parentheses, unary operators and argument lists all count toward it.
constexpr int MaxNesting = 400;

// Scoped guard for m_depth: the 401st nested level throws CompileError at the factor's position,
// and leaving a level gives it back.
struct ExprDepth
{
    int &depth;
    ExprDepth(int &d, int row, int col)
        : depth(d)
    {
        if (++depth > MaxNesting)
            throw CompileError {QStringLiteral("Internal error (nesting too deep)"), row, col};
    }
    ~ExprDepth() { --depth; }
};

// Creates an expression node with its result type already set; the caller fills in the operands.
template <class T>
std::unique_ptr<T> node(const Type *type)
{
    auto n = std::make_unique<T>();
    n->type = type;
    return n;
}

} // namespace

// Picks one of four access nodes from the symbol's storage (global or local frame) and whether the
// slot holds an address (var/out parameters and `with` designators) or the value itself.
ExprPtr Parser::variableNode(const Symbol *symbol)
{
    std::unique_ptr<VarExpr> v;
    if (symbol->global)
        v = symbol->byRef ? std::unique_ptr<VarExpr>(new RefGlobal) : std::unique_ptr<VarExpr>(new GlobalVar);
    else
        v = symbol->byRef ? std::unique_ptr<VarExpr>(new RefParam) : std::unique_ptr<VarExpr>(new LocalVar);
    v->slot = symbol->slot;
    v->type = symbol->type;
    return v;
}

// Expressions typed m_void are calls of routines without a result, so anything that needs a value
// passes through here.
ExprPtr Parser::requireValue(ExprPtr e)
{
    if (e->type->kind == TypeKind::Void)
        fail(QStringLiteral("No result"));
    return e;
}

void Parser::noteUse(const QString &name, const QString &key, const ClassInfo *cls, const MemberInfo *member,
    bool setter, int row, int col)
{
    m_program.uses.push_back({name, key, cls, member, setter, row, col});
}

// m_expressionSize is reset only when the outermost ExpressionScope opens, so parenthesized and
// argument sub-expressions add to their enclosing expression's count; the 4097th operator or
// selector fails.
void Parser::countOperator()
{
    if (++m_expressionSize > MaxExpressionSize)
        fail(QStringLiteral("Internal error (expression too long)"));
}

// Lowest precedence level; the loop makes these operators left-associative, so `a = b = c` is read
// as `(a = b) = c` and the second comparison is typed against a Boolean.
ExprPtr Parser::parseExpression()
{
    ExpressionScope scope(m_expressionLevel, m_expressionSize);
    ExprPtr l = parseSimpleExpression();
    for (;;) {
        const Tok op = m_tok.kind;
        switch (op) {
        case Tok::Equal:
        case Tok::NotEqual:
        case Tok::Less:
        case Tok::Greater:
        case Tok::LessEqual:
        case Tok::GreaterEqual: {
            countOperator();
            next();
            ExprPtr r = parseSimpleExpression();
            l = comparison(op, std::move(l), std::move(r));
            break;
        }
        case Tok::KwIn: {
            countOperator();
            next();
            ExprPtr r = parseSimpleExpression();
            l = membership(std::move(l), std::move(r));
            break;
        }
        // The right side of `is` is a type name, not an expression; the left side must be a class
        // instance or nil, and the result is Boolean.
        case Tok::KwIs: {
            countOperator();
            next();
            const Type *t = parseTypeName();
            l = requireValue(std::move(l));
            if (t->kind != TypeKind::Class || (l->type->kind != TypeKind::Class && l->type->kind != TypeKind::Nil))
                fail(QStringLiteral("Type mismatch"));
            auto n = node<IsExpr>(builtin("Boolean"));
            n->e = std::move(l);
            n->cls = t->cls;
            l = std::move(n);
            break;
        }
        default:
            return l;
        }
    }
}

// A leading sign covers the whole first term, so `-a * b` becomes negate(a * b); a leading `+`
// only demands a value here, while the numeric check for `+` lives in parseFactor.
ExprPtr Parser::parseSimpleExpression()
{
    ExprPtr l;
    if (accept(Tok::Minus))
        l = negate(requireValue(parseTerm()));
    else if (accept(Tok::Plus))
        l = requireValue(parseTerm());
    else
        l = parseTerm();
    for (;;) {
        const Tok op = m_tok.kind;
        // `or` and `xor` share the additive level, so `a or b and c` reads as `a or (b and c)`.
        if (op != Tok::Plus && op != Tok::Minus && op != Tok::KwOr && op != Tok::KwXor)
            return l;
        countOperator();
        next();
        ExprPtr r = parseTerm();
        l = binary(op, std::move(l), std::move(r));
    }
}

// Multiplicative level; `as` is handled in the same loop, so `x as T` binds as tightly as `*` and
// can be chained with it.
ExprPtr Parser::parseTerm()
{
    ExprPtr l = parseFactor();
    for (;;) {
        const Tok op = m_tok.kind;
        if (op == Tok::KwAs) {
            countOperator();
            next();
            const Type *t = parseTypeName();
            l = requireValue(std::move(l));
            // Both `as` and `is` require a class target and a class or nil operand; the node takes
            // the target type, so members of the target class can be selected after it.
            if (t->kind != TypeKind::Class || (l->type->kind != TypeKind::Class && l->type->kind != TypeKind::Nil))
                fail(QStringLiteral("Type mismatch"));
            auto n = node<ClassCastExpr>(t);
            n->e = std::move(l);
            n->cls = t->cls;
            l = std::move(n);
            continue;
        }
        if (op != Tok::Star && op != Tok::Slash && op != Tok::KwDiv && op != Tok::KwMod && op != Tok::KwAnd
            && op != Tok::KwShl && op != Tok::KwShr)
            return l;
        countOperator();
        next();
        ExprPtr r = parseFactor();
        l = binary(op, std::move(l), std::move(r));
    }
}

// The depth guard is taken before anything is consumed, so its row and column point at the factor
// that went too deep.
ExprPtr Parser::parseFactor()
{
    const int row = m_tok.row, col = m_tok.col;
    ExprDepth guard(m_depth, row, col);
    switch (m_tok.kind) {
    case Tok::Integer: {
        const std::int64_t v = m_tok.intValue;
        next();
        // Literals in the 32-bit range are Integer and larger ones Int64; for example 3000000000
        // becomes an Int64 constant.
        const bool fits = v >= INT32_MIN && v <= INT32_MAX;
        return constant(builtin(fits ? "Integer" : "Int64"), Value::ofInt(v));
    }
    case Tok::Real: {
        const double v = m_tok.realValue;
        next();
        return constant(builtin("Double"), Value::ofReal(v));
    }
    case Tok::String: {
        const Token t = m_tok;
        next();
        // A one-character string token the lexer marked as a character becomes a Char constant
        // holding its UTF-16 code unit; longer strings can take selectors, so `'abc'[2]` is
        // accepted.
        if (t.isChar)
            return constant(builtin("Char"), Value::ofInt(t.text.at(0).unicode()));
        return parseSelectors(constant(builtin("string"), Value::ofString(t.text)));
    }
    case Tok::KwNil:
        next();
        return constant(m_nil, Value());
    case Tok::LParen: {
        next();
        ExprPtr e = parseExpression();
        expect(Tok::RParen, "Closing parenthesis expected");
        return parseSelectors(std::move(e));
    }
    // A bracket list keeps its elements as separate values with the shared m_bracketList type;
    // `[]` yields an empty list, and the elements are only required to be non-void here.
    case Tok::LBracket: {
        next();
        auto list = node<BracketListExpr>(m_bracketList);
        if (!accept(Tok::RBracket)) {
            for (;;) {
                list->elements.push_back(expressionValue());
                if (!accept(Tok::Comma))
                    break;
            }
            expect(Tok::RBracket, "Closing square bracket (']') expected");
        }
        return list;
    }
    // These unary forms apply to a single factor, so they bind tighter than any binary operator;
    // this is also where a sign after an operator ends up, as in `a * -b`.
    case Tok::KwNot:
        next();
        return logicalNot(requireValue(parseFactor()));
    case Tok::Minus:
        next();
        return negate(requireValue(parseFactor()));
    case Tok::Plus: {
        next();
        ExprPtr e = requireValue(parseFactor());
        // Unary plus accepts only numeric or Variant operands and returns the operand unchanged.
        if (!e->type->isNumeric() && e->type->kind != TypeKind::Variant)
            fail(QStringLiteral("Type mismatch"));
        return e;
    }
    // `@` accepts only the name of a script routine; each occurrence gets a fresh Procedure type
    // holding a copy of that routine's signature.
    case Tok::At: {
        next();
        const int r = m_tok.row, c = m_tok.col;
        const QString name = expectIdentifier();
        Symbol *s = lookup(name);
        if (!s)
            failAt(QStringLiteral("Unknown identifier '%1'").arg(name), r, c);
        if (s->kind != Symbol::Routine)
            failAt(QStringLiteral("Type mismatch"), r, c);
        s->used = true;
        Type *t = newType(TypeKind::Procedure);
        t->sig = std::make_shared<Signature>(s->routine->sig);
        auto n = node<RoutineRefExpr>(t);
        n->routine = s->routine;
        return n;
    }
    case Tok::KwChr:
    case Tok::KwOrd: {
        const bool isChr = m_tok.kind == Tok::KwChr;
        next();
        expect(Tok::LParen, "opening parenthesis ('(')expected");
        ExprPtr e = expressionValue();
        expect(Tok::RParen, "Closing parenthesis expected");
        // Chr converts its argument to an integer and truncates it to a Word-sized Char, and fold
        // turns a constant argument into a constant.
        if (isChr) {
            e = toInteger(std::move(e));
            auto n = node<OrdinalCast>(builtin("Char"));
            n->e = std::move(e);
            n->kind = IntKind::Word;
            n->truncate = true;
            return fold(std::move(n));
        }
        if (!e->type->isOrdinal())
            failAt(QStringLiteral("Type mismatch"), row, col);
        // Ord keeps Int64 operands at Int64 and widens every other ordinal to Integer.
        const bool wide = e->type->kind == TypeKind::Integer && e->type->intKind == IntKind::Int64;
        auto n = node<OrdinalCast>(builtin(wide ? "Int64" : "Integer"));
        n->e = std::move(e);
        return fold(std::move(n));
    }
    case Tok::Identifier:
        return parseIdentifier();
    default:
        fail(QStringLiteral("Identifier expected"));
    }
}

// The current token is still the identifier here; withMember and this path each consume it
// themselves.
ExprPtr Parser::parseIdentifier()
{
    const int row = m_tok.row, col = m_tok.col;
    const QString name = m_tok.text;
    // `with` frames are searched before the scopes, so a field or member in scope through `with`
    // shadows a variable of the same name.
    if (ExprPtr e = withMember(name, row, col))
        return e;
    Symbol *s = lookup(name);
    if (!s)
        failAt(QStringLiteral("Unknown identifier '%1'").arg(name), row, col);
    next();
    s->used = true;
    switch (s->kind) {
    case Symbol::Constant:
        return parseSelectors(constant(s->type, s->value));
    case Symbol::Variable:
        return parseSelectors(variableNode(s));
    // A type name followed by `(` is a cast, and `Class.Name` must name a constructor;
    // constructing an abstract class is only a warning.
    case Symbol::TypeName: {
        if (m_tok.kind == Tok::LParen)
            return parseSelectors(parseCast(s->type, row, col));
        if (m_tok.kind == Tok::Period && s->type->kind == TypeKind::Class) {
            next();
            const int mrow = m_tok.row, mcol = m_tok.col;
            const QString memberName = expectIdentifier();
            const ClassInfo *cls = s->type->cls;
            const MemberInfo *m = cls->findMember(memberName);
            if (!m || m->kind != MemberKind::Constructor)
                failAt(QStringLiteral("Unknown identifier '%1'").arg(memberName.toUpper()), mrow, mcol);
            if (cls->abstract)
                warn(CompileMessage::Warning, QStringLiteral("Abstract Class Construction"), row, col);
            auto n = node<ConstructorExpr>(s->type);
            n->target = cls;
            n->site.member = m;
            // Constructor, routine and host-routine calls may omit the parentheses only when the
            // signature has no parameters.
            n->args = parseArguments(m->sig.params, false, Tok::LParen, Tok::RParen);
            noteUse(cls->name + QStringLiteral(".") + m->name, QString(), cls, m, false, mrow, mcol);
            return parseSelectors(std::move(n));
        }
        failAt(QStringLiteral("Syntax error"), row, col);
    }
    case Symbol::Routine: {
        auto n = node<ScriptCallExpr>(s->routine->sig.result ? s->routine->sig.result : m_void);
        n->routine = s->routine;
        n->args = parseArguments(s->routine->sig.params, false, Tok::LParen, Tok::RParen);
        return parseSelectors(std::move(n));
    }
    case Symbol::HostRoutine: {
        auto n = node<HostCallExpr>(s->host->sig.result ? s->host->sig.result : m_void);
        n->routine = s->host;
        n->args = parseArguments(s->host->sig.params, false, Tok::LParen, Tok::RParen);
        noteUse(s->host->name, s->host->key, nullptr, nullptr, false, row, col);
        return parseSelectors(std::move(n));
    }
    case Symbol::Intrinsic:
        return parseIntrinsicFunction(s, row, col);
    }
    // Reached only for a symbol kind not handled above.
    fail(QStringLiteral("Syntax error"));
}

// Searches the innermost `with` frame first; a record frame matches field names and a class frame
// matches any member. Returns null when no frame matches, and the caller then falls back to symbol
// lookup.
ExprPtr Parser::withMember(const QString &name, int row, int col)
{
    for (auto it = m_with.rbegin(); it != m_with.rend(); ++it) {
        const bool has = it->type->kind == TypeKind::Record ? it->type->fieldIndex(name) >= 0
                                                            : it->type->cls->findMember(name) != nullptr;
        if (has) {
            next();
            return parseSelectors(parseMember(variableNode(it->slot), name, row, col));
        }
    }
    return nullptr;
}

// Applies any chain of selectors; a call on a procedural value requires parentheses, so a bare
// procedural variable stays a value instead of becoming a call.
ExprPtr Parser::parseSelectors(ExprPtr e)
{
    for (;;) {
        // Counted before the branch below, so each selector adds one to the expression size, just
        // as a binary operator does.
        if (m_tok.kind == Tok::Period || m_tok.kind == Tok::LBracket
            || (m_tok.kind == Tok::LParen && e->type->kind == TypeKind::Procedure))
            countOperator();
        if (m_tok.kind == Tok::Period) {
            next();
            const int row = m_tok.row, col = m_tok.col;
            const QString name = expectIdentifier();
            e = parseMember(std::move(e), name, row, col);
        } else if (m_tok.kind == Tok::LBracket) {
            e = parseIndex(std::move(e));
        } else if (m_tok.kind == Tok::LParen && e->type->kind == TypeKind::Procedure) {
            const Signature &sig = *e->type->sig;
            auto n = node<ProcVarCallExpr>(sig.result ? sig.result : m_void);
            n->args = parseArguments(sig.params, true, Tok::LParen, Tok::RParen);
            n->proc = std::move(e);
            e = std::move(n);
        } else {
            return e;
        }
    }
}

// Record fields resolve by index to a FieldExpr; class members resolve to a property read or a
// method call, and anything else reports that a class type was expected.
ExprPtr Parser::parseMember(ExprPtr object, const QString &name, int row, int col)
{
    const Type *type = object->type;
    if (type->kind == TypeKind::Record) {
        const int index = type->fieldIndex(name);
        if (index < 0)
            failAt(QStringLiteral("Unknown identifier '%1'").arg(name.toUpper()), row, col);
        auto n = node<FieldExpr>(type->fields[size_t(index)].type);
        n->base = std::move(object);
        n->recordType = type;
        n->index = index;
        return n;
    }
    if (type->kind != TypeKind::Class)
        failAt(QStringLiteral("Class type expected"), row, col);
    const ClassInfo *cls = type->cls;
    const MemberInfo *m = cls->findMember(name);
    if (!m)
        failAt(QStringLiteral("Unknown identifier '%1'").arg(name.toUpper()), row, col);
    if (m->kind == MemberKind::Property) {
        auto n = node<PropertyGetExpr>(m->sig.result);
        n->object = std::move(object);
        n->site.member = m;
        // Indexed properties take their arguments in square brackets, and those brackets are
        // mandatory.
        if (!m->sig.params.empty())
            n->args = parseArguments(m->sig.params, true, Tok::LBracket, Tok::RBracket);
        // When `:=` follows, the property is an assignment target, so the read checks and the use
        // record are skipped at this point.
        if (m_tok.kind != Tok::Assign) {
            if (!m->canRead)
                fail(QStringLiteral("Write-only property"));
            noteUse(m->owner->name + QStringLiteral(".") + m->name, QString(), cls, m, false, row, col);
        }
        return n;
    }
    auto n = node<MethodCallExpr>(m->sig.result ? m->sig.result : m_void);
    n->object = std::move(object);
    n->site.member = m;
    n->args = parseArguments(m->sig.params, false, Tok::LParen, Tok::RParen);
    // The member held in m_freeMember is never recorded as a use.
    if (m != m_freeMember)
        noteUse(m->owner->name + QStringLiteral(".") + m->name, QString(), cls, m, false, row, col);
    return n;
}

// A class operand uses its default property with bracketed arguments. Any other operand takes
// comma-separated indices applied one after another, so `a[i, j]` is read as `a[i][j]` and the
// type is read again on each round.
ExprPtr Parser::parseIndex(ExprPtr e)
{
    const int row = m_tok.row, col = m_tok.col;
    const Type *type = e->type;
    if (type->kind == TypeKind::Class) {
        const MemberInfo *m = type->cls->findDefaultProperty();
        if (!m)
            fail(QStringLiteral("Class type expected"));
        auto n = node<PropertyGetExpr>(m->sig.result);
        n->object = std::move(e);
        n->site.member = m;
        n->args = parseArguments(m->sig.params, true, Tok::LBracket, Tok::RBracket);
        if (m_tok.kind != Tok::Assign) {
            if (!m->canRead)
                fail(QStringLiteral("Write-only property"));
            noteUse(m->owner->name + QStringLiteral(".") + m->name, QString(), type->cls, m, false, row, col);
        }
        return n;
    }
    next();
    for (;;) {
        type = e->type;
        ExprPtr index = expressionValue();
        switch (type->kind) {
        case TypeKind::StaticArray: {
            // Static-array indices only have to be ordinal, while dynamic-array, open-array and
            // string indices are converted to an integer.
            if (!index->type->isOrdinal())
                fail(QStringLiteral("Type mismatch"));
            auto n = node<StaticIndexExpr>(type->elem);
            n->base = std::move(e);
            n->arrayType = type;
            n->index = std::move(index);
            e = std::move(n);
            break;
        }
        case TypeKind::DynArray:
        case TypeKind::OpenArray: {
            auto n = node<DynIndexExpr>(type->elem);
            n->index = toInteger(std::move(index));
            n->base = std::move(e);
            e = std::move(n);
            break;
        }
        case TypeKind::String: {
            auto n = node<StrIndexExpr>(builtin("Char"));
            n->index = toInteger(std::move(index));
            n->base = std::move(e);
            e = std::move(n);
            break;
        }
        default:
            failAt(QStringLiteral("Type mismatch"), row, col);
        }
        if (!accept(Tok::Comma))
            break;
    }
    expect(Tok::RBracket, "Closing square bracket (']') expected");
    return e;
}

// Parses the argument list against the signature; leaving out the opening token is allowed only
// when parentheses are optional and there are no parameters.
std::vector<ExprPtr> Parser::parseArguments(const std::vector<Param> &params, bool requireParens, Tok open, Tok close)
{
    std::vector<ExprPtr> args;
    if (m_tok.kind != open) {
        if (requireParens || !params.empty())
            fail(QStringLiteral("Invalid number of parameters"));
        return args;
    }
    next();
    if (!accept(close)) {
        for (;;) {
            // Surplus arguments fail before they are parsed, and the final count check catches
            // lists that are too short, such as `f(1)` for a two-parameter f.
            if (args.size() >= params.size())
                fail(QStringLiteral("Invalid number of parameters"));
            const Param &p = params[args.size()];
            // A var/out argument must be a variable whose type matches exactly, with no coercion:
            // the same type object, the same integer kind, the same real width, the same class, or
            // both of one kind among string, Char, Boolean and Variant. For example, an Integer
            // variable passed to a var Int64 parameter fails.
            if (p.byRef()) {
                ExprPtr e = parseExpression();
                if (!e->isVariable())
                    fail(QStringLiteral("Variable Expected"));
                const Type *t = e->type;
                const bool same = t == p.type
                    || (t->kind == p.type->kind && t->kind == TypeKind::Integer && t->intKind == p.type->intKind)
                    || (t->kind == p.type->kind && t->kind == TypeKind::Real && t->single == p.type->single)
                    || (t->kind == p.type->kind
                        && (t->kind == TypeKind::String || t->kind == TypeKind::Char || t->kind == TypeKind::Boolean
                            || t->kind == TypeKind::Variant))
                    || (t->kind == TypeKind::Class && p.type->kind == TypeKind::Class && t->cls == p.type->cls);
                if (!same)
                    fail(QStringLiteral("Type mismatch"));
                args.push_back(std::move(e));
            } else {
                // Value arguments are converted to the parameter type.
                args.push_back(coerce(expressionValue(), p.type));
            }
            if (!accept(Tok::Comma))
                break;
        }
        if (close == Tok::RParen)
            expect(close, "Closing parenthesis expected");
        else
            expect(close, "Closing square bracket (']') expected");
    }
    if (args.size() != params.size())
        fail(QStringLiteral("Invalid number of parameters"));
    return args;
}

// Explicit cast `T(x)`: an identical type returns x unchanged. Ordinal to ordinal becomes an
// OrdinalCast that truncates for integer and Char targets and is folded when x is constant. Class
// or nil to class becomes a checked class cast. Real, string or Variant targets, and Variant
// sources, go through coerce; everything else is a type mismatch.
ExprPtr Parser::parseCast(const Type *target, int row, int col)
{
    expect(Tok::LParen, "opening parenthesis ('(')expected");
    ExprPtr e = expressionValue();
    expect(Tok::RParen, "Closing parenthesis expected");
    const Type *source = e->type;
    if (source == target)
        return e;
    if (target->isOrdinal() && source->isOrdinal()) {
        auto n = node<OrdinalCast>(target);
        n->e = std::move(e);
        if (target->kind == TypeKind::Integer) {
            n->kind = target->intKind;
            n->truncate = true;
        } else if (target->kind == TypeKind::Char) {
            n->kind = IntKind::Word;
            n->truncate = true;
        }
        return fold(std::move(n));
    }
    if (target->kind == TypeKind::Class && (source->kind == TypeKind::Class || source->kind == TypeKind::Nil)) {
        auto n = node<ClassCastExpr>(target);
        n->e = std::move(e);
        n->cls = target->cls;
        return n;
    }
    if (target->kind == TypeKind::Real || target->kind == TypeKind::String || target->kind == TypeKind::Variant
        || source->kind == TypeKind::Variant)
        return coerce(std::move(e), target);
    failAt(QStringLiteral("Type mismatch"), row, col);
}

// Intrinsics used as functions take exactly one parenthesized argument. Those that only act as
// statements, including Break and Continue, which fall to the default case, report "No result".
ExprPtr Parser::parseIntrinsicFunction(Symbol *symbol, int row, int col)
{
    const Intrinsic which = symbol->intrinsic;
    if (which == Intrinsic::SetLength || which == Intrinsic::SetArrayLength || which == Intrinsic::Inc
        || which == Intrinsic::Dec || which == Intrinsic::Include || which == Intrinsic::Exclude)
        failAt(QStringLiteral("No result"), row, col);
    expect(Tok::LParen, "opening parenthesis ('(')expected");
    ExprPtr e = expressionValue();
    expect(Tok::RParen, "Closing parenthesis expected");
    const Type *t = e->type;
    const Type *integer = builtin("Integer");
    switch (which) {
    case Intrinsic::Length:
    case Intrinsic::GetArrayLength:
    case Intrinsic::High:
    case Intrinsic::Low: {
        const bool high = which == Intrinsic::High, low = which == Intrinsic::Low;
        // Static-array bounds are compile-time constants and the argument is never evaluated; for
        // `array[3..7]`, Low is 3, High is 7 and Length is 7 - 3 + 1 = 5.
        if (t->kind == TypeKind::StaticArray)
            return constant(integer, Value::ofInt(low ? t->low : high ? t->high : t->high - t->low + 1));
        // Dynamic and open arrays start at 0, and High is the run-time length with an offset of
        // -1.
        if (t->kind == TypeKind::DynArray || t->kind == TypeKind::OpenArray) {
            if (low)
                return constant(integer, Value::ofInt(0));
            auto n = node<DynArrayLength>(integer);
            n->e = std::move(e);
            n->offset = high ? -1 : 0;
            return n;
        }
        // Strings start at 1, and a Char is converted to string first, so its Length is 1;
        // GetArrayLength is not accepted for strings.
        if ((t->kind == TypeKind::String || t->kind == TypeKind::Char) && which != Intrinsic::GetArrayLength) {
            if (low)
                return constant(integer, Value::ofInt(1));
            auto n = node<StrLength>(integer);
            n->e = coerce(std::move(e), builtin("string"));
            return n;
        }
        // Low and High of an ordinal type are constants of that same type: enums and Boolean run
        // from 0 to count - 1, and Char runs from 0 to 0xFFFF.
        if ((low || high) && t->isOrdinal()) {
            std::int64_t lo = 0, hi = 0;
            if (t->kind == TypeKind::Enum || t->kind == TypeKind::Boolean) {
                hi = t->enumCount() - 1;
            } else if (t->kind == TypeKind::Char) {
                hi = 0xFFFF;
            } else {
                // Rows are picked by the numeric position of intKind, so their order must follow
                // the declaration order of IntKind.
                static const std::int64_t ranges[][2] = {{0, 255}, {-128, 127}, {0, 65535}, {-32768, 32767},
                    {0, 4294967295LL}, {INT32_MIN, INT32_MAX}, {INT64_MIN, INT64_MAX}};
                lo = ranges[int(t->intKind)][0];
                hi = ranges[int(t->intKind)][1];
            }
            return constant(t, Value::ofInt(low ? lo : hi));
        }
        failAt(QStringLiteral("Type mismatch"), row, col);
    }
    // Succ and Pred accept any ordinal, keep the operand's type, and fold when the operand is
    // constant.
    case Intrinsic::Succ:
    case Intrinsic::Pred: {
        if (!t->isOrdinal())
            failAt(QStringLiteral("Type mismatch"), row, col);
        auto n = node<SuccPredExpr>(t);
        n->delta = which == Intrinsic::Succ ? 1 : -1;
        n->isInteger = t->kind == TypeKind::Integer;
        n->kind = t->intKind;
        n->e = std::move(e);
        return fold(std::move(n));
    }
    // Assigned accepts only values that can be nil: class instances, procedural values, dynamic
    // arrays, or nil itself.
    case Intrinsic::Assigned: {
        if (t->kind != TypeKind::Class && t->kind != TypeKind::Procedure && t->kind != TypeKind::DynArray
            && t->kind != TypeKind::Nil)
            failAt(QStringLiteral("Type mismatch"), row, col);
        auto n = node<AssignedExpr>(builtin("Boolean"));
        n->e = std::move(e);
        return n;
    }
    default:
        failAt(QStringLiteral("No result"), row, col);
    }
}

} // namespace Script

/*
 * Compiles host declarations and script source into the node tree of a Program. The Parser reads
 * one token ahead from a Lexer, keeps a global scope and a per-routine scope of Symbols it owns,
 * and registers types, classes and routines in m_program as it meets them. Builtins are declared
 * in the constructor; host entries go through declare(), each parsed from its own text, and must
 * be given before compile() so that their symbols are in scope. compile() reads the program
 * header, uses clause, declaration sections and main block. Errors throw CompileError; hints go to
 * the shared message list.
 */
#include "Parser.h"

namespace Script {

namespace {

// Deeper nesting of statements and expressions is refused, so that hostile sources cannot
// exhaust the stack of the compiler.
constexpr int MaxNesting = 400;

// Counts nesting while a statement or type is parsed: the constructor increments the shared depth
// and throws above MaxNesting, and the destructor decrements it when the parse function returns or
// unwinds.
struct DepthGuard
{
    int &depth;
    DepthGuard(int &d, int row, int col)
        : depth(d)
    {
        if (++depth > MaxNesting)
            throw CompileError {QStringLiteral("Internal error (nesting too deep)"), row, col};
    }
    ~DepthGuard() { --depth; }
};

} // namespace

QString CompileMessage::format() const
{
    // Indexed by Kind, so the array order must match Error, Warning, Hint. A hint at 3:5 prints as
    // "[Hint] (3:5): text".
    static const char *const kinds[] = {"Error", "Warning", "Hint"};
    return QStringLiteral("[%1] (%2:%3): %4").arg(QLatin1StringView(kinds[kind])).arg(row).arg(col).arg(text);
}

Parser::Parser(Program &program, std::vector<CompileMessage> &messages, QStringList acceptedUnits)
    : m_program(program)
    , m_messages(messages)
    , m_acceptedUnits(std::move(acceptedUnits))
    , m_foldRuntime(std::make_unique<Runtime>(0, 64, 8))
{
    // Builtins go into the global scope first, so host and script declarations of the same names
    // are duplicates, except where declareEntry replaces a type alias.
    declareBuiltins();
}

Parser::~Parser() = default;

// ---- tokens --------------------------------------------------------------------------------

void Parser::startSource(const QString &text)
{
    // Each source gets a fresh lexer, and the first token is read immediately so that m_tok is
    // always the current, not yet consumed, token.
    m_lexer = std::make_unique<Lexer>(text);
    m_tok = Token();
    next();
}

void Parser::next()
{
    m_prev = m_tok;
    m_tok = m_lexer->next();
}

bool Parser::accept(Tok kind)
{
    if (m_tok.kind != kind)
        return false;
    next();
    return true;
}

void Parser::expect(Tok kind, const char *message)
{
    if (m_tok.kind != kind)
        fail(QString::fromLatin1(message));
    next();
}

void Parser::fail(const QString &text) const
{
    // Any error met at the end of input becomes "Unexpected end of file", except the missing final
    // period, which keeps its own message.
    if (m_tok.kind == Tok::End && text != u"period ('.') expected")
        throw CompileError {QStringLiteral("Unexpected end of file"), m_tok.row, m_tok.col};
    throw CompileError {text, m_tok.row, m_tok.col};
}

void Parser::failAt(const QString &text, int row, int col) const
{
    throw CompileError {text, row, col};
}

void Parser::warn(CompileMessage::Kind kind, const QString &text, int row, int col)
{
    m_messages.push_back({kind, row, col, text});
}

QString Parser::expectIdentifier()
{
    if (m_tok.kind != Tok::Identifier)
        fail(QStringLiteral("Identifier expected"));
    QString name = m_tok.text;
    next();
    return name;
}

// ---- symbols -------------------------------------------------------------------------------

Symbol *Parser::lookup(const QString &name)
{
    const QString key = name.toLower();
    // Locals are consulted first and only inside a routine body, so they shadow globals; names are
    // case-insensitive.
    if (m_inRoutine)
        if (Symbol *s = m_local.value(key))
            return s;
    return m_global.value(key);
}

Symbol *Parser::declareSymbol(const QString &name, Symbol::Kind kind, int row, int col)
{
    const QString key = name.toLower();
    Scope &scope = m_inRoutine ? m_local : m_global;
    // Duplicates are checked only within the current scope, so a local may reuse a global name.
    if (scope.contains(key))
        failAt(QStringLiteral("Duplicate identifier '%1'").arg(name), row, col);
    auto symbol = std::make_unique<Symbol>();
    symbol->kind = kind;
    symbol->name = name;
    symbol->row = row;
    symbol->col = col;
    symbol->global = !m_inRoutine;
    Symbol *raw = symbol.get();
    // m_symbols owns every symbol; the scope hashes hold raw pointers into it.
    m_symbols.push_back(std::move(symbol));
    scope.insert(key, raw);
    return raw;
}

Type *Parser::newType(TypeKind kind, const QString &name)
{
    auto type = std::make_unique<Type>();
    type->kind = kind;
    type->name = name;
    Type *raw = type.get();
    m_program.types.push_back(std::move(type));
    return raw;
}

const Type *Parser::builtin(const char *name)
{
    // Looks only at the global scope and returns nullptr if the name is missing. A host entry that
    // redeclares the alias changes what is returned.
    Symbol *s = m_global.value(QString::fromLatin1(name).toLower());
    return s ? s->type : nullptr;
}

void Parser::declareBuiltins()
{
    // Gives a name to an existing Type; several names can share one type, as LongWord and DWord
    // share Cardinal's.
    auto alias = [&](const char *name, const Type *type) {
        Symbol *s = declareSymbol(QString::fromLatin1(name), Symbol::TypeName, 0, 0);
        s->type = type;
    };
    auto integer = [&](const char *name, IntKind kind) {
        Type *t = newType(TypeKind::Integer, QString::fromLatin1(name));
        t->intKind = kind;
        alias(name, t);
        return t;
    };
    integer("Byte", IntKind::Byte);
    integer("ShortInt", IntKind::ShortInt);
    integer("Word", IntKind::Word);
    integer("SmallInt", IntKind::SmallInt);
    const Type *cardinal = integer("Cardinal", IntKind::Cardinal);
    alias("LongWord", cardinal);
    alias("DWord", cardinal);
    const Type *integerType = integer("Integer", IntKind::Integer);
    alias("LongInt", integerType);
    alias("HKEY", integerType);
    alias("NativeInt", integerType);
    integer("Int64", IntKind::Int64);

    Type *boolean = newType(TypeKind::Boolean, QStringLiteral("Boolean"));
    boolean->enumNames = {QStringLiteral("False"), QStringLiteral("True")};
    alias("Boolean", boolean);
    // False and True become global constants of type Boolean with values 0 and 1.
    for (int i = 0; i < 2; ++i) {
        Symbol *c = declareSymbol(boolean->enumNames[i], Symbol::Constant, 0, 0);
        c->type = boolean;
        c->value.i = i;
    }
    const Type *charType = newType(TypeKind::Char, QStringLiteral("Char"));
    alias("Char", charType);
    alias("WideChar", charType);
    alias("AnsiChar", charType);
    const Type *stringType = newType(TypeKind::String, QStringLiteral("string"));
    for (const char *name : {"string", "UnicodeString", "WideString", "AnsiString", "Char4", "TString3"})
        alias(name, stringType);
    Type *single = newType(TypeKind::Real, QStringLiteral("Single"));
    single->single = true;
    alias("Single", single);
    const Type *doubleType = newType(TypeKind::Real, QStringLiteral("Double"));
    for (const char *name : {"Double", "Extended", "Real", "Currency"})
        alias(name, doubleType);
    alias("TDateTime", newType(TypeKind::Real, QStringLiteral("TDateTime")));
    alias("Variant", newType(TypeKind::Variant, QStringLiteral("Variant")));
    // These types get no symbol, so scripts cannot name them.
    m_nil = newType(TypeKind::Nil, QStringLiteral("nil"));
    m_void = newType(TypeKind::Void, QStringLiteral("procedure"));
    m_bracketList = newType(TypeKind::BracketList, QStringLiteral("array"));

    static const char *const intrinsics[] = {"Length", "SetLength", "GetArrayLength", "SetArrayLength", "Inc", "Dec",
        "Succ", "Pred", "Low", "High", "Include", "Exclude", "Assigned"};
    for (size_t i = 0; i < std::size(intrinsics); ++i) {
        Symbol *s = declareSymbol(QString::fromLatin1(intrinsics[i]), Symbol::Intrinsic, 0, 0);
        // Intrinsic(i) relies on the array order matching the Intrinsic enum.
        s->intrinsic = Intrinsic(i);
    }
}

ClassInfo *Parser::classNamed(const QString &name, bool createForward)
{
    const QString key = name.toLower();
    // Classes are keyed by lower-case name, so a forward entry and a later full entry share one
    // ClassInfo.
    if (ClassInfo *c = m_program.classByName.value(key))
        return c;
    if (!createForward)
        return nullptr;
    auto cls = std::make_unique<ClassInfo>();
    cls->name = name;
    cls->lowerName = key;
    Type *type = newType(TypeKind::Class, name);
    type->cls = cls.get();
    cls->type = type;
    ClassInfo *raw = cls.get();
    m_program.classes.push_back(std::move(cls));
    m_program.classByName.insert(key, raw);
    // Declaring the class's type symbol throws if the name is already taken in the current scope.
    Symbol *s = declareSymbol(name, Symbol::TypeName, 0, 0);
    s->type = type;
    return raw;
}

int Parser::allocateSlot(bool global)
{
    // Global slots are numbered across the whole program; local slots restart at 0 for each
    // routine frame.
    return global ? m_program.globalCount++ : m_frameSize++;
}

// ---- host declarations -----------------------------------------------------------------------

void Parser::declare(const Declarations &declarations)
{
    for (const auto &entry : declarations.entries()) {
        try {
            // A failure is re-thrown with the declaration's name and text in the message and
            // position 0:0, because the text is not part of the script.
            declareEntry(entry);
        } catch (CompileError &e) {
            const QString where = entry.name.isEmpty() ? entry.text : entry.name + QStringLiteral(": ") + entry.text;
            e.text = QStringLiteral("Internal error (host declaration \"%1\": %2)").arg(where, e.text);
            e.row = 0;
            e.col = 0;
            throw;
        }
    }
}

void Parser::declareEntry(const Declarations::Entry &entry)
{
    using Entry = Declarations::Entry;
    switch (entry.kind) {
    case Entry::Type: {
        startSource(entry.text);
        const Type *type = nullptr;
        // A type entry is either a procedure or function signature, which becomes a procedural
        // type, or any type that parseType accepts.
        if (m_tok.kind == Tok::KwProcedure || m_tok.kind == Tok::KwFunction) {
            const bool isFunction = m_tok.kind == Tok::KwFunction;
            next();
            Type *proc = newType(TypeKind::Procedure, entry.name);
            proc->sig = std::make_shared<Signature>(parseParameters());
            if (isFunction) {
                expect(Tok::Colon, "colon (':') expected");
                proc->sig->result = parseTypeName();
            }
            type = proc;
        } else {
            type = parseType(entry.name);
        }
        // An existing type name is overwritten in place, so a host can redefine, for example,
        // Integer's alias. Any other existing symbol makes declareSymbol report a duplicate.
        if (Symbol *existing = m_global.value(entry.name.toLower()); existing && existing->kind == Symbol::TypeName) {
            existing->type = type; // a host may redeclare a standard alias
        } else {
            declareSymbol(entry.name, Symbol::TypeName, 0, 0)->type = type;
        }
        break;
    }
    case Entry::Constant: {
        startSource(entry.text);
        Symbol *s = declareSymbol(entry.name, Symbol::Constant, 0, 0);
        s->type = parseTypeName();
        // The entry's text holds only the type name; the value is supplied by the host.
        s->value = entry.value;
        break;
    }
    case Entry::Variable: {
        startSource(entry.text);
        const Type *type = parseTypeName();
        Symbol *s = declareSymbol(entry.name, Symbol::Variable, 0, 0);
        s->type = type;
        s->slot = allocateSlot(true);
        // Host variables are marked used and listed in hostVariables with their global slot.
        s->used = true;
        m_program.hostVariables.push_back({entry.name, s->slot, type});
        break;
    }
    case Entry::Routine: {
        startSource(entry.text);
        auto routine = std::make_unique<HostRoutine>();
        bool isConstructor = false;
        // Constructors are not allowed for plain routines. The lower-case name is the key for
        // binding a callable.
        parseRoutineHeader(routine->name, routine->sig, isConstructor, false);
        routine->key = routine->name.toLower();
        Symbol *s = declareSymbol(routine->name, Symbol::HostRoutine, 0, 0);
        s->host = routine.get();
        s->type = routine->sig.result;
        m_program.hostRoutines.push_back(std::move(routine));
        break;
    }
    case Entry::ForwardClass:
        classNamed(entry.name, true);
        break;
    case Entry::Class: {
        ClassInfo *cls = classNamed(entry.name, true);
        if (!entry.text.isEmpty()) {
            cls->parent = classNamed(entry.text, false);
            // The parent must already exist, and a class may not be its own ancestor, directly or
            // through the parent chain.
            if (!cls->parent || cls->parent == cls || cls->parent->inheritsFrom(cls))
                failAt(QStringLiteral("Unknown type '%1'").arg(entry.text), 0, 0);
        }
        cls->abstract = entry.abstract;
        cls->declared = true;
        break;
    }
    case Entry::Member: {
        ClassInfo *cls = classNamed(entry.name, false);
        if (!cls)
            failAt(QStringLiteral("Unknown type '%1'").arg(entry.name), 0, 0);
        startSource(entry.text);
        auto member = std::make_unique<MemberInfo>();
        bool isConstructor = false;
        parseRoutineHeader(member->name, member->sig, isConstructor, true);
        member->kind = isConstructor ? MemberKind::Constructor : MemberKind::Method;
        // A constructor's result type is the class that declares it.
        if (isConstructor)
            member->sig.result = cls->type;
        member->owner = cls;
        member->bindingKey = member->name.toLower();
        // TObject.Free is remembered so that a statement calling it becomes a FreeStmt.
        if (cls->lowerName == u"tobject" && member->bindingKey == u"free")
            m_freeMember = member.get();
        cls->members.push_back(std::move(member));
        break;
    }
    case Entry::Property: {
        ClassInfo *cls = classNamed(entry.name, false);
        if (!cls)
            failAt(QStringLiteral("Unknown type '%1'").arg(entry.name), 0, 0);
        startSource(entry.text);
        auto member = std::make_unique<MemberInfo>();
        member->kind = MemberKind::Property;
        member->name = expectIdentifier();
        // An indexed property lists its index parameters in brackets, grouped like parameters:
        // "Items[Row, Col: Integer]: string".
        if (accept(Tok::LBracket)) {
            for (;;) {
                const QStringList names = [&] {
                    QStringList list {expectIdentifier()};
                    while (accept(Tok::Comma))
                        list << expectIdentifier();
                    return list;
                }();
                expect(Tok::Colon, "colon (':') expected");
                const Type *type = parseTypeName();
                for (const QString &n : names)
                    member->sig.params.push_back({n, type, ParamMode::Value});
                if (!accept(Tok::Semicolon))
                    break;
            }
            expect(Tok::RBracket, "Closing square bracket (']') expected");
        }
        expect(Tok::Colon, "colon (':') expected");
        member->sig.result = parseTypeName();
        // Only an explicit Write or Read access restricts a property; any other access allows both
        // reading and writing.
        member->canRead = entry.access != PropertyAccess::Write;
        member->canWrite = entry.access != PropertyAccess::Read;
        member->owner = cls;
        member->bindingKey = member->name.toLower();
        cls->members.push_back(std::move(member));
        break;
    }
    case Entry::Default: {
        ClassInfo *cls = classNamed(entry.name, false);
        const MemberInfo *m = cls ? cls->findMember(entry.text) : nullptr;
        // Only a property with index parameters can be the default.
        if (!m || m->kind != MemberKind::Property || m->sig.params.empty())
            failAt(QStringLiteral("Unknown identifier '%1'").arg(entry.text), 0, 0);
        cls->defaultProperty = m;
        break;
    }
    }
}

// ---- declarations --------------------------------------------------------------------------

void Parser::compile(const QString &source)
{
    startSource(source);
    parseProgram();
}

void Parser::parseProgram()
{
    // The program header is optional, and its name is read and ignored.
    if (accept(Tok::KwProgram)) {
        expectIdentifier();
        expect(Tok::Semicolon, "Semicolon (';') expected");
    }
    if (m_tok.kind == Tok::KwUses)
        parseUses();
    // Const, type, var and routine sections may appear in any order and repeat until BEGIN.
    for (;;) {
        switch (m_tok.kind) {
        case Tok::KwConst:
            parseConstSection();
            continue;
        case Tok::KwType:
            parseTypeSection();
            continue;
        case Tok::KwVar:
            parseVarSection(true);
            continue;
        case Tok::KwProcedure:
        case Tok::KwFunction:
            parseRoutine(m_tok.kind == Tok::KwFunction);
            continue;
        case Tok::KwBegin:
            break;
        default:
            fail(QStringLiteral("'BEGIN' expected"));
        }
        break;
    }
    // A routine declared forward must have had its body defined before the main block.
    for (auto &[routine, symbol] : m_scriptRoutines)
        if (routine->forward && !routine->hasBody)
            failAt(QStringLiteral("Unsatisfied Forward %1").arg(routine->name), routine->row, routine->col);
    m_program.main = parseCompound();
    // Nothing after the final period is read.
    if (m_tok.kind != Tok::Period)
        fail(QStringLiteral("period ('.') expected"));
    // A routine symbol whose used flag was never set during compilation produces a hint.
    for (auto &[routine, symbol] : m_scriptRoutines)
        if (!symbol->used)
            warn(CompileMessage::Hint, QStringLiteral("Function '%1' never used").arg(routine->name), routine->row,
                routine->col);
}

void Parser::parseUses()
{
    next();
    for (;;) {
        const int row = m_tok.row, col = m_tok.col;
        const QString name = expectIdentifier();
        // A unit name is accepted only if it is in the list given to the constructor, ignoring
        // case.
        if (!m_acceptedUnits.contains(name, Qt::CaseInsensitive))
            failAt(QStringLiteral("Unknown identifier '%1'").arg(name), row, col);
        if (!accept(Tok::Comma))
            break;
    }
    expect(Tok::Semicolon, "Semicolon (';') expected");
}

Value Parser::constantValue(ExprPtr &e, const Type *&type)
{
    // The expression must already be a ConstExpr; its value and type become the constant's.
    if (!e->isConstant())
        fail(QStringLiteral("Constant expression expected"));
    type = e->type;
    return static_cast<ConstExpr *>(e.get())->value;
}

void Parser::parseConstSection()
{
    next();
    // The section continues while the next token is an identifier, so the next keyword ends it.
    do {
        const int row = m_tok.row, col = m_tok.col;
        const QString name = expectIdentifier();
        expect(Tok::Equal, "is ('=') expected");
        ExprPtr e = expressionValue();
        const Type *type = nullptr;
        const Value v = constantValue(e, type);
        expect(Tok::Semicolon, "Semicolon (';') expected");
        Symbol *s = declareSymbol(name, Symbol::Constant, row, col);
        s->type = type;
        s->value = v;
    } while (m_tok.kind == Tok::Identifier);
}

void Parser::parseTypeSection()
{
    next();
    do {
        const int row = m_tok.row, col = m_tok.col;
        const QString name = expectIdentifier();
        expect(Tok::Equal, "is ('=') expected");
        const Type *type = parseType(name);
        expect(Tok::Semicolon, "Semicolon (';') expected");
        declareSymbol(name, Symbol::TypeName, row, col)->type = type;
    } while (m_tok.kind == Tok::Identifier);
}

void Parser::parseVarSection(bool global)
{
    next();
    do {
        // Each name keeps its own position, so duplicate errors and unused hints point at that
        // name.
        std::vector<std::pair<QString, std::pair<int, int>>> names;
        names.push_back({QString(), {m_tok.row, m_tok.col}});
        names.back().first = expectIdentifier();
        while (accept(Tok::Comma)) {
            names.push_back({QString(), {m_tok.row, m_tok.col}});
            names.back().first = expectIdentifier();
        }
        expect(Tok::Colon, "colon (':') expected");
        const Type *type = parseType();
        // Initialised variables ("X: Integer = 1") are refused.
        if (m_tok.kind == Tok::Equal)
            fail(QStringLiteral("Semicolon (';') expected"));
        expect(Tok::Semicolon, "Semicolon (';') expected");
        for (const auto &[name, pos] : names) {
            Symbol *s = declareSymbol(name, Symbol::Variable, pos.first, pos.second);
            s->type = type;
            // Locals are collected so the routine can hint at those never used.
            s->slot = allocateSlot(global);
            if (!global)
                m_localVariables.push_back(s);
        }
    } while (m_tok.kind == Tok::Identifier);
}

const Type *Parser::parseTypeName()
{
    const int row = m_tok.row, col = m_tok.col;
    if (m_tok.kind == Tok::KwArray) {
        next();
        expect(Tok::KwOf, "'OF' expected");
        Type *t = newType(TypeKind::OpenArray);
        // "array of const" is an open array of Variant; "array of T" names itself after T, as in
        // "array of Integer".
        if (accept(Tok::KwConst)) {
            t->constArray = true;
            t->elem = builtin("Variant");
            t->name = QStringLiteral("array of const");
        } else {
            t->elem = parseTypeName();
            t->name = QStringLiteral("array of ") + t->elem->name;
        }
        return t;
    }
    const QString name = expectIdentifier();
    Symbol *s = lookup(name);
    // Only a symbol of kind TypeName can name a type; the symbol is marked used.
    if (!s || s->kind != Symbol::TypeName)
        failAt(QStringLiteral("Unknown type '%1'").arg(name), row, col);
    s->used = true;
    return s->type;
}

const Type *Parser::parseType(const QString &name)
{
    const int row = m_tok.row, col = m_tok.col;
    // Types can nest (array of record of array ...), so they count toward the nesting limit.
    DepthGuard guard(m_depth, row, col);
    switch (m_tok.kind) {
    case Tok::Identifier:
        return parseTypeName();
    case Tok::LParen: {
        next();
        Type *t = newType(TypeKind::Enum, name);
        do {
            const int r = m_tok.row, c = m_tok.col;
            const QString member = expectIdentifier();
            Symbol *s = declareSymbol(member, Symbol::Constant, r, c);
            s->type = t;
            // Enum members become constants of the new type, numbered from 0 in order, in the
            // current scope.
            s->value.i = t->enumCount();
            t->enumNames << member;
        } while (accept(Tok::Comma));
        expect(Tok::RParen, "Closing parenthesis expected");
        return t;
    }
    case Tok::KwArray: {
        next();
        if (accept(Tok::LBracket)) {
            ExprPtr low = expressionValue();
            expect(Tok::DotDot, "Syntax error");
            ExprPtr high = expressionValue();
            expect(Tok::RBracket, "Closing square bracket (']') expected");
            expect(Tok::KwOf, "'OF' expected");
            const Type *lt = nullptr, *ht = nullptr;
            const Value lv = constantValue(low, lt), hv = constantValue(high, ht);
            // Bounds must be constant ordinals with high >= low and at most 2^24 elements: [1..10]
            // gives low 1 and high 10.
            if (!lt->isOrdinal() || !ht->isOrdinal() || hv.i < lv.i || hv.i - lv.i >= (1 << 24))
                failAt(QStringLiteral("Type mismatch"), row, col);
            Type *t = newType(TypeKind::StaticArray, name);
            t->low = lv.i;
            t->high = hv.i;
            t->elem = parseType();
            return t;
        }
        expect(Tok::KwOf, "'OF' expected");
        Type *t = newType(TypeKind::DynArray, name);
        t->elem = parseType();
        return t;
    }
    case Tok::KwRecord: {
        next();
        Type *t = newType(TypeKind::Record, name);
        while (m_tok.kind == Tok::Identifier) {
            QStringList names {expectIdentifier()};
            while (accept(Tok::Comma))
                names << expectIdentifier();
            expect(Tok::Colon, "colon (':') expected");
            const Type *ft = parseType();
            for (const QString &n : names) {
                // Field names must be unique within the record; the check is case-insensitive only
                // if fieldIndex compares that way.
                if (t->fieldIndex(n) >= 0)
                    fail(QStringLiteral("Duplicate identifier '%1'").arg(n));
                t->fields.push_back({n, ft});
            }
            // The semicolon after the last field is optional before END.
            if (!accept(Tok::Semicolon))
                break;
        }
        expect(Tok::KwEnd, "'END' expected");
        return t;
    }
    case Tok::KwSet: {
        next();
        expect(Tok::KwOf, "'OF' expected");
        const Type *elem = parseTypeName();
        // A set element type must be Boolean, Char, Byte or an enum of at most 256 members.
        const bool small = elem->kind == TypeKind::Enum || elem->kind == TypeKind::Boolean
            || elem->kind == TypeKind::Char || (elem->kind == TypeKind::Integer && (elem->intKind == IntKind::Byte));
        if (!small || (elem->kind == TypeKind::Enum && elem->enumCount() > 256))
            failAt(QStringLiteral("Type mismatch"), row, col);
        Type *t = newType(TypeKind::Set, name);
        t->elem = elem;
        return t;
    }
    case Tok::KwProcedure:
    case Tok::KwFunction: {
        const bool isFunction = m_tok.kind == Tok::KwFunction;
        next();
        Type *t = newType(TypeKind::Procedure, name);
        t->sig = std::make_shared<Signature>(parseParameters());
        if (isFunction) {
            expect(Tok::Colon, "colon (':') expected");
            t->sig->result = parseTypeName();
        }
        return t;
    }
    default:
        fail(QStringLiteral("Identifier expected"));
    }
}

Signature Parser::parseParameters()
{
    Signature sig;
    // Both no parentheses and "()" give an empty signature.
    if (!accept(Tok::LParen))
        return sig;
    if (accept(Tok::RParen))
        return sig;
    for (;;) {
        ParamMode mode = ParamMode::Value;
        // The mode applies to the whole group: in "var A, B: Integer; C: string", A and B are var
        // and C is by value.
        if (accept(Tok::KwVar))
            mode = ParamMode::Var;
        else if (accept(Tok::KwConst))
            mode = ParamMode::Const;
        else if (accept(Tok::KwOut))
            mode = ParamMode::Out;
        QStringList names {expectIdentifier()};
        while (accept(Tok::Comma))
            names << expectIdentifier();
        expect(Tok::Colon, "colon (':') expected");
        const Type *type = parseTypeName();
        for (const QString &n : names)
            sig.params.push_back({n, type, mode});
        if (!accept(Tok::Semicolon))
            break;
    }
    expect(Tok::RParen, "Closing parenthesis expected");
    return sig;
}

void Parser::parseRoutineHeader(QString &name, Signature &sig, bool &isConstructor, bool allowConstructor)
{
    isConstructor = false;
    bool isFunction = false;
    if (m_tok.kind == Tok::KwFunction) {
        isFunction = true;
    } else if (m_tok.kind == Tok::KwConstructor && allowConstructor) {
        isConstructor = true;
    } else if (m_tok.kind != Tok::KwProcedure) {
        fail(QStringLiteral("Identifier expected"));
    }
    next();
    name = expectIdentifier();
    sig = parseParameters();
    if (isFunction) {
        expect(Tok::Colon, "colon (':') expected");
        sig.result = parseTypeName();
    }
    // The text of a host declaration holds one header: a trailing semicolon is optional and
    // nothing may follow.
    accept(Tok::Semicolon);
    if (m_tok.kind != Tok::End)
        fail(QStringLiteral("Semicolon (';') expected"));
}

void Parser::parseRoutine(bool isFunction)
{
    next();
    const int row = m_tok.row, col = m_tok.col;
    const QString name = expectIdentifier();
    Signature sig = parseParameters();
    if (isFunction) {
        expect(Tok::Colon, "colon (':') expected");
        sig.result = parseTypeName();
    }
    expect(Tok::Semicolon, "Semicolon (';') expected");

    ScriptRoutine *routine = nullptr;
    Symbol *existing = m_global.value(name.toLower());
    // A forward-declared routine without a body is completed by a later definition with a matching
    // signature; the definition's signature then replaces the forward one.
    if (existing && existing->kind == Symbol::Routine && existing->routine->forward && !existing->routine->hasBody) {
        if (!sig.sameAs(existing->routine->sig))
            failAt(QStringLiteral("Forward Parameter Mismatch"), row, col);
        routine = existing->routine;
        routine->sig = sig;
    } else {
        // "external" is refused on a new routine.
        if (m_tok.kind == Tok::KwExternal)
            fail(QStringLiteral("Syntax error"));
        Symbol *s = declareSymbol(name, Symbol::Routine, row, col);
        auto r = std::make_unique<ScriptRoutine>();
        r->name = name;
        r->sig = sig;
        r->row = row;
        r->col = col;
        routine = r.get();
        s->routine = routine;
        s->type = sig.result;
        m_program.routines.push_back(std::move(r));
        m_scriptRoutines.push_back({routine, s});
    }
    if (accept(Tok::KwForward)) {
        routine->forward = true;
        expect(Tok::Semicolon, "Semicolon (';') expected");
        return;
    }

    // Everything from here to the end of the body is in the local scope with a fresh frame.
    m_inRoutine = true;
    m_routine = routine;
    m_local.clear();
    m_localVariables.clear();
    m_frameSize = 0;
    // A function's Result takes slot 0. For "function F(A, B: Integer): Integer", Result is 0, A
    // is 1, B is 2 and firstParamSlot is 1.
    if (isFunction) {
        Symbol *result = declareSymbol(QStringLiteral("Result"), Symbol::Variable, row, col);
        result->type = sig.result;
        result->slot = allocateSlot(false);
    }
    routine->firstParamSlot = m_frameSize;
    for (const Param &p : sig.params) {
        // Parameter symbols use the routine's position, so duplicate-parameter errors point at the
        // routine name.
        Symbol *s = declareSymbol(p.name, Symbol::Variable, row, col);
        s->type = p.type;
        s->slot = allocateSlot(false);
        s->byRef = p.byRef();
        s->isParam = true;
    }
    for (;;) {
        if (m_tok.kind == Tok::KwVar) {
            parseVarSection(false);
        } else if (accept(Tok::KwLabel)) {
            // Label declarations are accepted and ignored, because goto is refused.
            do
                expectIdentifier();
            while (accept(Tok::Comma));
            expect(Tok::Semicolon, "Semicolon (';') expected");
        } else {
            break;
        }
    }
    if (m_tok.kind != Tok::KwBegin)
        fail(QStringLiteral("'BEGIN' expected"));
    routine->hasBody = true;
    routine->body = parseCompound();
    expect(Tok::Semicolon, "Semicolon (';') expected");
    // The frame size is taken after the body because with statements in the body allocate slots
    // too.
    routine->frameSize = m_frameSize;
    for (Symbol *s : m_localVariables)
        if (!s->used)
            warn(CompileMessage::Hint, QStringLiteral("Variable '%1' never used").arg(s->name), s->row, s->col);
    m_inRoutine = false;
    m_routine = nullptr;
    m_local.clear();
    m_localVariables.clear();
}

// ---- statements ----------------------------------------------------------------------------

StmtPtr Parser::parseCompound()
{
    const int row = m_tok.row, col = m_tok.col;
    expect(Tok::KwBegin, "'BEGIN' expected");
    auto block = std::make_unique<BlockStmt>();
    block->row = row;
    block->col = col;
    block->statements = parseStatementList({Tok::KwEnd});
    expect(Tok::KwEnd, "'END' expected");
    return block;
}

std::vector<StmtPtr> Parser::parseStatementList(std::initializer_list<Tok> terminators)
{
    std::vector<StmtPtr> list;
    auto isTerminator
        = [&](Tok t) { return std::find(terminators.begin(), terminators.end(), t) != terminators.end(); };
    for (;;) {
        if (isTerminator(m_tok.kind))
            break;
        if (m_tok.kind == Tok::End)
            fail(QStringLiteral("Unexpected end of file"));
        // A stray closing keyword names the missing terminator, as in "'UNTIL' expected";
        // END-terminated lists report "Identifier expected" instead.
        if (m_tok.kind == Tok::KwEnd || m_tok.kind == Tok::KwUntil || m_tok.kind == Tok::KwExcept
            || m_tok.kind == Tok::KwFinally || m_tok.kind == Tok::KwElse) {
            if (*terminators.begin() == Tok::KwEnd)
                fail(QStringLiteral("Identifier expected"));
            fail(QStringLiteral("'%1' expected").arg(tokenSpelling(*terminators.begin())));
        }
        const Token before = m_tok;
        // Empty statements produce nullptr and are not stored.
        if (StmtPtr s = parseStatement())
            list.push_back(std::move(s));
        if (accept(Tok::Semicolon))
            continue;
        if (isTerminator(m_tok.kind))
            break;
        // A missing semicolon is tolerated when the statement consumed tokens, so "begin A := 1 B
        // := 2 end" parses. A statement that consumed nothing would loop forever, so that case
        // fails.
        if (m_tok.row == before.row && m_tok.col == before.col && m_tok.kind == before.kind)
            fail(QStringLiteral("Semicolon (';') expected"));
        // The next statement may follow without a semicolon, as in the engine.
    }
    return list;
}

StmtPtr Parser::parseStatement()
{
    const int row = m_tok.row, col = m_tok.col;
    DepthGuard guard(m_depth, row, col);
    StmtPtr s;
    switch (m_tok.kind) {
    // Empty statements consume nothing; the caller handles the following semicolon or terminator.
    case Tok::Semicolon:
    case Tok::KwEnd:
    case Tok::KwUntil:
    case Tok::KwExcept:
    case Tok::KwFinally:
        return nullptr;
    case Tok::KwBegin:
        s = parseCompound();
        break;
    case Tok::KwIf:
        s = parseIf();
        break;
    case Tok::KwWhile:
        s = parseWhile();
        break;
    case Tok::KwRepeat:
        s = parseRepeat();
        break;
    case Tok::KwFor:
        s = parseFor();
        break;
    case Tok::KwCase:
        s = parseCase();
        break;
    case Tok::KwTry:
        s = parseTry();
        break;
    case Tok::KwWith:
        s = parseWith();
        break;
    case Tok::KwExit: {
        next();
        auto f = std::make_unique<FlowStmt>();
        f->flow = Flow::Exit;
        s = std::move(f);
        break;
    }
    case Tok::Identifier:
        s = parseAssignmentOrCall();
        break;
    // goto is always refused, and the call to fail does not return.
    case Tok::KwGoto:
        fail(QStringLiteral("Invalid jump"));
    default:
        fail(QStringLiteral("Identifier expected"));
    }
    // Every statement node gets the position of its first token, which run() uses to locate
    // runtime errors.
    if (s) {
        s->row = row;
        s->col = col;
    }
    return s;
}

StmtPtr Parser::parseIf()
{
    next();
    auto s = std::make_unique<IfStmt>();
    s->condition = coerce(expressionValue(), builtin("Boolean"));
    expect(Tok::KwThen, "'THEN' expected");
    // The then part may be empty, as in "if C then else S".
    if (m_tok.kind != Tok::KwElse)
        s->thenPart = parseStatement();
    if (accept(Tok::KwElse))
        s->elsePart = parseStatement();
    return s;
}

StmtPtr Parser::parseWhile()
{
    next();
    auto s = std::make_unique<WhileStmt>();
    s->condition = coerce(expressionValue(), builtin("Boolean"));
    expect(Tok::KwDo, "'DO' expected");
    // m_loopDepth lets Break and Continue check that they are inside a loop.
    ++m_loopDepth;
    s->body = parseStatement();
    --m_loopDepth;
    return s;
}

StmtPtr Parser::parseRepeat()
{
    next();
    auto s = std::make_unique<RepeatStmt>();
    ++m_loopDepth;
    s->body = parseStatementList({Tok::KwUntil});
    --m_loopDepth;
    expect(Tok::KwUntil, "'UNTIL' expected");
    s->condition = coerce(expressionValue(), builtin("Boolean"));
    return s;
}

StmtPtr Parser::parseFor()
{
    next();
    const int row = m_tok.row, col = m_tok.col;
    const QString name = expectIdentifier();
    Symbol *symbol = lookup(name);
    if (!symbol)
        failAt(QStringLiteral("Unknown identifier '%1'").arg(name), row, col);
    // The control variable must be a simple variable name; fields and elements are not accepted.
    if (symbol->kind != Symbol::Variable)
        failAt(QStringLiteral("Variable Expected"), row, col);
    symbol->used = true;
    const Type *type = symbol->type;
    // Char control variables are refused even though Char is ordinal.
    if (!type->isOrdinal() || type->kind == TypeKind::Char)
        failAt(QStringLiteral("Type mismatch"), row, col);
    auto s = std::make_unique<ForStmt>();
    s->variable = variableNode(symbol);
    expect(Tok::Assign, "Assignment expected");
    s->from = coerce(expressionValue(), type);
    if (m_tok.kind == Tok::KwDownto)
        s->down = true;
    else if (m_tok.kind != Tok::KwTo)
        fail(QStringLiteral("'TO' expected"));
    next();
    s->to = coerce(expressionValue(), type);
    expect(Tok::KwDo, "'DO' expected");
    // Only integer control variables set truncate and carry their integer kind.
    if (type->kind == TypeKind::Integer) {
        s->truncate = true;
        s->kind = type->intKind;
    }
    ++m_loopDepth;
    s->body = parseStatement();
    --m_loopDepth;
    return s;
}

StmtPtr Parser::parseCase()
{
    next();
    auto s = std::make_unique<CaseStmt>();
    s->selector = expressionValue();
    const Type *type = s->selector->type;
    if (type->kind == TypeKind::Char && false)
        type = builtin("string");
    if (!type->isOrdinal() && type->kind != TypeKind::String)
        fail(QStringLiteral("Type mismatch"));
    s->strings = type->kind == TypeKind::String;
    expect(Tok::KwOf, "'OF' expected");
    while (m_tok.kind != Tok::KwElse && m_tok.kind != Tok::KwEnd) {
        CaseBranch branch;
        for (;;) {
            CaseLabel label;
            // Each label is coerced to the selector's type; "1, 3..5:" produces one single label
            // and one range.
            label.low = coerce(expressionValue(), type);
            if (accept(Tok::DotDot))
                label.high = coerce(expressionValue(), type);
            branch.labels.push_back(std::move(label));
            if (!accept(Tok::Comma))
                break;
        }
        expect(Tok::Colon, "colon (':') expected");
        branch.statement = parseStatement();
        s->branches.push_back(std::move(branch));
        if (!accept(Tok::Semicolon))
            break;
    }
    // The else branch takes one statement, optionally followed by a semicolon before END.
    if (accept(Tok::KwElse)) {
        s->elsePart = parseStatement();
        accept(Tok::Semicolon);
    }
    expect(Tok::KwEnd, "'END' expected");
    return s;
}

StmtPtr Parser::parseTry()
{
    const int row = m_tok.row, col = m_tok.col;
    next();
    auto body = std::make_unique<BlockStmt>();
    body->row = row;
    body->col = col;
    // The protected part ends at the first EXCEPT or FINALLY at its own level.
    body->statements = parseStatementList({Tok::KwExcept, Tok::KwFinally});
    StmtPtr result = std::move(body);
    // try..except, try..finally, and the engine's combined forms.
    bool haveExcept = false, haveFinally = false;
    // Each part wraps everything before it: "try A finally B except C end" becomes
    // except(finally(A, B), C).
    while (m_tok.kind == Tok::KwExcept || m_tok.kind == Tok::KwFinally) {
        const bool isExcept = m_tok.kind == Tok::KwExcept;
        // Each kind may appear at most once; a repeated one is reported as "'END' expected".
        if ((isExcept && haveExcept) || (!isExcept && haveFinally))
            fail(QStringLiteral("'END' expected"));
        next();
        auto part = std::make_unique<BlockStmt>();
        part->row = row;
        part->col = col;
        // A part ends at END or at the other kind's keyword.
        part->statements = parseStatementList({Tok::KwEnd, Tok::KwExcept, Tok::KwFinally});
        if (isExcept) {
            haveExcept = true;
            auto t = std::make_unique<TryExceptStmt>();
            t->body = std::move(result);
            t->handler = std::move(part);
            result = std::move(t);
        } else {
            haveFinally = true;
            auto t = std::make_unique<TryFinallyStmt>();
            t->body = std::move(result);
            t->finallyPart = std::move(part);
            result = std::move(t);
        }
        result->row = row;
        result->col = col;
    }
    // A bare "try ... end" is refused.
    if (!haveExcept && !haveFinally)
        fail(QStringLiteral("'FINALLY' expected"));
    expect(Tok::KwEnd, "'END' expected");
    return result;
}

StmtPtr Parser::parseWith()
{
    next();
    auto s = std::make_unique<WithStmt>();
    const size_t frames = m_with.size();
    for (;;) {
        ExprPtr e = expressionValue();
        const Type *type = e->type;
        // Only records and class instances can open a with scope.
        if (type->kind != TypeKind::Record && type->kind != TypeKind::Class)
            fail(QStringLiteral("Class type expected"));
        auto symbol = std::make_unique<Symbol>();
        symbol->kind = Symbol::Variable;
        symbol->type = type;
        symbol->global = !m_inRoutine;
        // Each with expression is kept in a hidden slot of its own, global or local as the
        // surrounding code.
        symbol->slot = allocateSlot(symbol->global);
        symbol->used = true;
        WithStmt::Binding b;
        // A record held in a plain variable is bound by address (byRef). A record reached some
        // other way sets b.record instead.
        if (type->kind == TypeKind::Record && e->isVariable()) {
            // A variable's storage stays put; an element or field may be moved or freed by the body.
            b.byAddress = dynamic_cast<VarExpr *>(e.get()) != nullptr;
            if (!b.byAddress)
                b.record = type;
        }
        symbol->byRef = b.byAddress;
        // b.slot addresses the hidden slot itself through a copy with byRef cleared, while member
        // lookups go through the symbol, which keeps byRef.
        Symbol plain = *symbol;
        plain.byRef = false;
        b.slot = variableNode(&plain);
        b.value = std::move(e);
        s->bindings.push_back(std::move(b));
        // The frame makes members of this expression resolvable by bare name in the body; later
        // frames are searched after earlier ones by withMemberNamed.
        m_with.push_back({type, symbol.get()});
        m_symbols.push_back(std::move(symbol));
        if (!accept(Tok::Comma))
            break;
    }
    expect(Tok::KwDo, "'DO' expected");
    s->body = parseStatement();
    // The frames are popped after the body, and nested with statements restore the outer depth.
    m_with.resize(frames);
    return s;
}

StmtPtr Parser::parseAssignmentOrCall()
{
    // The designator and the value share one expression budget.
    ExpressionScope scope(m_expressionLevel, m_expressionSize);
    const int row = m_tok.row, col = m_tok.col;
    const QString name = m_tok.text;
    const QString lower = name.toLower();
    Symbol *symbol = lookup(name);
    // Break and Continue are statements unless a declaration or a with member of that name
    // shadows them.
    const auto withMemberNamed = [this](const QString &member) {
        for (const WithFrame &w : m_with) {
            if (w.type->kind == TypeKind::Record ? w.type->fieldIndex(member) >= 0
                                                 : w.type->cls->findMember(member) != nullptr)
                return true;
        }
        return false;
    };
    // Break and Continue are matched only when no symbol and no with member of that name exists.
    if (!symbol && (lower == u"break" || lower == u"continue") && !withMemberNamed(name)) {
        if (m_loopDepth == 0)
            fail(QStringLiteral("Not in a loop"));
        next();
        auto f = std::make_unique<FlowStmt>();
        f->flow = lower == u"break" ? Flow::Break : Flow::Continue;
        return f;
    }
    // The intrinsics that modify a variable are statements; the others are left to expression
    // parsing.
    if (symbol && symbol->kind == Symbol::Intrinsic) {
        const Intrinsic which = symbol->intrinsic;
        if (which == Intrinsic::SetLength || which == Intrinsic::SetArrayLength || which == Intrinsic::Inc
            || which == Intrinsic::Dec || which == Intrinsic::Include || which == Intrinsic::Exclude) {
            next();
            return parseIntrinsicStatement(symbol, row, col);
        }
    }
    ExprPtr target = parseIdentifier();
    if (m_tok.kind == Tok::Assign) {
        const int arow = m_tok.row, acol = m_tok.col;
        next();
        ExprPtr value = expressionValue();
        // A property write.
        if (auto *get = dynamic_cast<PropertyGetExpr *>(target.get())) {
            // The getter node is taken apart: its object and index arguments move into the setter
            // statement, and the value is coerced to the property's type.
            if (!get->site.member->canWrite)
                failAt(QStringLiteral("Read-only property"), arow, acol);
            auto set = std::make_unique<PropertySetStmt>();
            set->object = std::move(get->object);
            set->site.member = get->site.member;
            set->site.setter = true;
            set->args = std::move(get->args);
            set->value = coerce(std::move(value), get->type);
            // Records the write as a use of the setter on the object's static class.
            noteUse(get->site.member->owner->name + QStringLiteral(".") + get->site.member->name, QString(),
                set->object->type->cls, get->site.member, true, row, col);
            return set;
        }
        // "S[I] := C" becomes a character store into the string variable; the value is coerced to
        // Char.
        if (auto *index = dynamic_cast<StrIndexExpr *>(target.get())) {
            if (!index->base->isVariable())
                failAt(QStringLiteral("Variable Expected"), row, col);
            auto set = std::make_unique<StrCharAssign>();
            set->target = std::move(index->base);
            set->index = std::move(index->index);
            set->value = coerce(std::move(value), builtin("Char"));
            return set;
        }
        if (!target->isVariable())
            failAt(QStringLiteral("Variable Expected"), row, col);
        return makeAssignment(std::move(target), std::move(value));
    }
    // A call of TObject.Free, or of an override resolved to that member, becomes a FreeStmt on the
    // object.
    if (auto *method = dynamic_cast<MethodCallExpr *>(target.get()); method && method->site.member == m_freeMember) {
        auto free = std::make_unique<FreeStmt>();
        free->object = std::move(method->object);
        return free;
    }
    // Only calls may stand alone as statements; any other expression fails with "Assignment
    // expected".
    if (dynamic_cast<ScriptCallExpr *>(target.get()) || dynamic_cast<HostCallExpr *>(target.get())
        || dynamic_cast<MethodCallExpr *>(target.get()) || dynamic_cast<ConstructorExpr *>(target.get())
        || dynamic_cast<ProcVarCallExpr *>(target.get())) {
        auto call = std::make_unique<CallStmt>();
        call->call = std::move(target);
        return call;
    }
    fail(QStringLiteral("Assignment expected"));
}

StmtPtr Parser::makeAssignment(ExprPtr target, ExprPtr value)
{
    const Type *type = target->type;
    // The value is coerced to the target's type before a node specialised for that type is chosen.
    value = coerce(std::move(value), type);
    switch (type->kind) {
    case TypeKind::Integer: {
        auto a = std::make_unique<AssignInt>();
        a->kind = type->intKind;
        a->target = std::move(target);
        a->value = std::move(value);
        return a;
    }
    case TypeKind::Boolean:
    case TypeKind::Char:
    case TypeKind::Enum: {
        auto a = std::make_unique<AssignOrdinal>();
        a->target = std::move(target);
        a->value = std::move(value);
        return a;
    }
    case TypeKind::Real: {
        auto a = std::make_unique<AssignReal>();
        a->single = type->single;
        a->target = std::move(target);
        a->value = std::move(value);
        return a;
    }
    case TypeKind::String: {
        // S := S + A + B appends in place.
        std::vector<ExprPtr> parts;
        Expr *e = value.get();
        std::vector<StrConcat *> chain;
        // Walks the left operands of a concatenation: for (S + A) + B the chain is [outer, inner]
        // and e ends at S.
        while (auto *c = dynamic_cast<StrConcat *>(e)) {
            chain.push_back(c);
            e = c->l.get();
        }
        auto *targetVar = dynamic_cast<VarExpr *>(target.get());
        auto *leftVar = dynamic_cast<VarExpr *>(e);
        // The leftmost operand must be the same kind of variable node with the same slot as the
        // target. The parts are then taken innermost first, so A is appended before B.
        if (!chain.empty() && targetVar && leftVar && typeid(*targetVar) == typeid(*leftVar)
            && targetVar->slot == leftVar->slot) {
            auto a = std::make_unique<StrAppend>();
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                a->parts.push_back(std::move((*it)->r));
            a->target = std::move(target);
            return a;
        }
        break;
    }
    default:
        break;
    }
    // Any other type, or a string assignment that is not a self-append, copies the value
    // generically.
    auto a = std::make_unique<AssignValue>();
    a->type = type;
    a->target = std::move(target);
    a->value = std::move(value);
    return a;
}

StmtPtr Parser::parseIntrinsicStatement(Symbol *symbol, int row, int col)
{
    expect(Tok::LParen, "opening parenthesis ('(')expected");
    ExprPtr target = parseExpression();
    // The first argument must be a variable because the statement writes to it.
    if (!target->isVariable())
        failAt(QStringLiteral("Variable Expected"), row, col);
    const Type *type = target->type;
    StmtPtr result;
    switch (symbol->intrinsic) {
    case Intrinsic::SetLength:
    case Intrinsic::SetArrayLength: {
        expect(Tok::Comma, "comma (',') expected");
        auto s = std::make_unique<SetLengthStmt>();
        // SetLength works on strings and dynamic arrays only; for arrays the element type is kept
        // for the new elements.
        if (type->kind == TypeKind::String)
            s->isString = true;
        else if (type->kind != TypeKind::DynArray)
            fail(QStringLiteral("Type mismatch"));
        else
            s->elem = type->elem;
        s->target = std::move(target);
        s->length = toInteger(expressionValue());
        result = std::move(s);
        break;
    }
    case Intrinsic::Inc:
    case Intrinsic::Dec: {
        if (!type->isOrdinal())
            fail(QStringLiteral("Type mismatch"));
        auto s = std::make_unique<IncDecStmt>();
        s->decrement = symbol->intrinsic == Intrinsic::Dec;
        // Integer targets set truncate, and the amount is optional, as in Inc(I) or Inc(I, 5).
        s->truncate = type->kind == TypeKind::Integer;
        s->kind = type->intKind;
        s->target = std::move(target);
        if (accept(Tok::Comma))
            s->amount = toInteger(expressionValue());
        result = std::move(s);
        break;
    }
    default: { // Include, Exclude
        if (type->kind != TypeKind::Set)
            fail(QStringLiteral("Type mismatch"));
        expect(Tok::Comma, "comma (',') expected");
        auto s = std::make_unique<IncludeStmt>();
        s->include = symbol->intrinsic == Intrinsic::Include;
        // The element is coerced to the set's element type before inclusion or exclusion.
        s->element = coerce(expressionValue(), type->elem);
        s->target = std::move(target);
        result = std::move(s);
        break;
    }
    }
    expect(Tok::RParen, "Closing parenthesis expected");
    return result;
}

} // namespace Script

#pragma once

#include "Declarations.h"
#include "Lexer.h"
#include "Program.h"
#include "StmtNodes.h"

#include <QHash>

#include <memory>
#include <vector>

// The single-pass compiler: reads the host declarations and the script and builds a Program.
// Parser.cpp holds declarations and statements, ParserExpr.cpp expressions, TypeRules.cpp the
// conversions and operator typing.
namespace Script {

// Most operators and selectors (`.`, `[]`, calls of procedural values) one outermost expression
// may hold, nested expressions included. An operator chain builds a tree as deep as it is long,
// and evaluating or freeing the tree recurses that deep, so the limit keeps it within the stack.
inline constexpr int MaxExpressionSize = 4096;

// Everything read while an outermost expression is open counts against its size; opening the
// outermost one starts the count anew.
struct ExpressionScope
{
    int &level;
    ExpressionScope(int &levelOf, int &size)
        : level(levelOf)
    {
        if (level++ == 0)
            size = 0;
    }
    ~ExpressionScope() { --level; }
    ExpressionScope(const ExpressionScope &) = delete;
    ExpressionScope &operator=(const ExpressionScope &) = delete;
};

struct CompileMessage
{
    enum Kind : std::uint8_t { Error, Warning, Hint };
    Kind kind = Error;
    int row = 0, col = 0;
    QString text;
    QString format() const;
};

enum class Intrinsic : std::uint8_t {
    Length,
    SetLength,
    GetArrayLength,
    SetArrayLength,
    Inc,
    Dec,
    Succ,
    Pred,
    Low,
    High,
    Include,
    Exclude,
    Assigned,
    Break,
    Continue,
};

struct Symbol
{
    enum Kind : std::uint8_t { Constant, TypeName, Variable, Routine, HostRoutine, Intrinsic };
    Kind kind = Constant;
    QString name;
    const Type *type = nullptr;
    Value value; // constants
    int slot = 0;
    bool global = true;
    bool byRef = false; // var/out parameters, with-designators held by address
    bool isParam = false;
    ScriptRoutine *routine = nullptr;
    Script::HostRoutine *host = nullptr;
    Script::Intrinsic intrinsic = Script::Intrinsic::Length;
    int row = 0, col = 0;
    bool used = false;
};

using Scope = QHash<QString, Symbol *>;

class Parser
{
public:
    Parser(Program &program, std::vector<CompileMessage> &messages, QStringList acceptedUnits);
    ~Parser();

    // Throws CompileError at the first error.
    void declare(const Declarations &declarations);
    void compile(const QString &source);

private:
    friend struct DeclarationReader;

    // tokens
    void next();
    bool accept(Tok kind);
    void expect(Tok kind, const char *message);
    [[noreturn]] void fail(const QString &text) const;
    [[noreturn]] void failAt(const QString &text, int row, int col) const;
    void warn(CompileMessage::Kind kind, const QString &text, int row, int col);
    QString expectIdentifier();
    void startSource(const QString &text);

    // symbols
    Symbol *lookup(const QString &name);
    Symbol *declareSymbol(const QString &name, Symbol::Kind kind, int row, int col);
    Type *newType(TypeKind kind, const QString &name = {});
    const Type *builtin(const char *name);
    void declareBuiltins();
    ClassInfo *classNamed(const QString &name, bool createForward);

    // declarations
    void parseProgram();
    void parseUses();
    void parseConstSection();
    void parseTypeSection();
    void parseVarSection(bool global);
    void parseRoutine(bool isFunction);
    Signature parseParameters();
    void parseRoutineHeader(QString &name, Signature &sig, bool &isConstructor, bool allowConstructor);
    const Type *parseType(const QString &name = {});
    const Type *parseTypeName();
    Value constantValue(ExprPtr &e, const Type *&type);
    int allocateSlot(bool global);

    // host declarations
    void declareEntry(const Declarations::Entry &entry);

    // statements
    StmtPtr parseStatement();
    StmtPtr parseCompound();
    std::vector<StmtPtr> parseStatementList(std::initializer_list<Tok> terminators);
    StmtPtr parseIf();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseFor();
    StmtPtr parseCase();
    StmtPtr parseTry();
    StmtPtr parseWith();
    StmtPtr parseAssignmentOrCall();
    StmtPtr parseIntrinsicStatement(Symbol *symbol, int row, int col);
    StmtPtr makeAssignment(ExprPtr target, ExprPtr value);

    // expressions
    ExprPtr parseExpression();
    ExprPtr parseSimpleExpression();
    ExprPtr parseTerm();
    ExprPtr parseFactor();
    ExprPtr parseIdentifier();
    ExprPtr parseSelectors(ExprPtr e);
    ExprPtr parseMember(ExprPtr object, const QString &name, int row, int col);
    ExprPtr parseIndex(ExprPtr e);
    ExprPtr parseIntrinsicFunction(Symbol *symbol, int row, int col);
    ExprPtr parseCall(const Signature &sig, std::vector<ExprPtr> &args);
    std::vector<ExprPtr> parseArguments(const std::vector<Param> &params, bool requireParens, Tok open, Tok close);
    ExprPtr parseCast(const Type *target, int row, int col);
    ExprPtr withMember(const QString &name, int row, int col);
    ExprPtr variableNode(const Symbol *symbol);
    ExprPtr requireValue(ExprPtr e);
    ExprPtr expressionValue() { return requireValue(parseExpression()); }
    void noteUse(const QString &name, const QString &key, const ClassInfo *cls, const MemberInfo *member, bool setter,
        int row, int col);

    // type rules (TypeRules.cpp)
    ExprPtr coerce(ExprPtr e, const Type *target);
    bool assignable(const Expr *e, const Type *target) const;
    ExprPtr binary(Tok op, ExprPtr l, ExprPtr r);
    ExprPtr comparison(Tok op, ExprPtr l, ExprPtr r);
    ExprPtr membership(ExprPtr l, ExprPtr r);
    ExprPtr negate(ExprPtr e);
    ExprPtr logicalNot(ExprPtr e);
    ExprPtr toInteger(ExprPtr e);
    ExprPtr fold(ExprPtr e);
    ExprPtr constant(const Type *type, const Value &v);
    const Type *setTypeOf(const Type *elem);
    const Type *integerType(IntKind kind);

    Program &m_program;
    std::vector<CompileMessage> &m_messages;
    QStringList m_acceptedUnits;
    std::unique_ptr<Lexer> m_lexer;
    Token m_tok;
    Token m_prev;

    std::vector<std::unique_ptr<Symbol>> m_symbols;
    Scope m_global;
    Scope m_local;
    bool m_inRoutine = false;
    ScriptRoutine *m_routine = nullptr;
    int m_frameSize = 0;
    std::vector<Symbol *> m_localVariables; // for the "never used" hints

    struct WithFrame
    {
        const Type *type;
        Symbol *slot;
    };
    std::vector<WithFrame> m_with;
    int m_loopDepth = 0;
    int m_depth = 0; // nesting of expressions and statements, bounded to protect the stack
    // Operators and selectors of the outermost expression being read, and how deep in it we are.
    int m_expressionSize = 0;
    int m_expressionLevel = 0;
    void countOperator();
    QHash<QString, const Type *> m_setTypes;
    std::unique_ptr<Runtime> m_foldRuntime;
    const MemberInfo *m_freeMember = nullptr;
    std::vector<std::pair<ScriptRoutine *, Symbol *>> m_scriptRoutines;
    const Type *m_void = nullptr;
    const Type *m_nil = nullptr;
    const Type *m_bracketList = nullptr;
};

} // namespace Script

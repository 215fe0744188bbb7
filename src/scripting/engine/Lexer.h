#pragma once

#include "ScriptError.h"

#include <QString>

#include <cstdint>

// Splits script text into tokens. Positions are 1-based; a column counts UTF-16 units (a tab is one).
namespace Script {

enum class Tok : std::uint8_t {
    End,
    Identifier,
    Integer,
    Real,
    String, // also one-character Char constants (isChar)
    // symbols
    Plus,
    Minus,
    Star,
    Slash,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Assign,
    Colon,
    Semicolon,
    Comma,
    Period,
    DotDot,
    LParen,
    RParen,
    LBracket,
    RBracket,
    At,
    // reserved words
    KwAnd,
    KwArray,
    KwAs,
    KwBegin,
    KwCase,
    KwChr,
    KwClass,
    KwConst,
    KwConstructor,
    KwDiv,
    KwDo,
    KwDownto,
    KwElse,
    KwEnd,
    KwExcept,
    KwExit,
    KwExternal,
    KwFinally,
    KwFor,
    KwForward,
    KwFunction,
    KwGoto,
    KwIf,
    KwIn,
    KwIs,
    KwLabel,
    KwMod,
    KwNil,
    KwNot,
    KwOf,
    KwOr,
    KwOrd,
    KwOut,
    KwProcedure,
    KwProgram,
    KwProperty,
    KwRecord,
    KwRepeat,
    KwSet,
    KwShl,
    KwShr,
    KwThen,
    KwTo,
    KwTry,
    KwType,
    KwUnit,
    KwUntil,
    KwUses,
    KwVar,
    KwWhile,
    KwWith,
    KwXor,
};

struct Token
{
    Tok kind = Tok::End;
    int row = 1;
    int col = 1;
    QString text; // identifiers as written, string contents
    std::int64_t intValue = 0;
    double realValue = 0;
    bool isChar = false;
};

class Lexer
{
public:
    explicit Lexer(const QString &source);

    // The next token; throws CompileError on a lexical error.
    Token next();

private:
    [[noreturn]] void fail(const char *text, int row, int col) const;
    void skipBlanksAndComments();
    Token readNumber();
    Token readString();
    QChar peek(int ahead = 0) const
    {
        const qsizetype at = m_pos + ahead;
        return at < m_source.size() ? m_source.at(at) : QChar();
    }
    void advance();

    QString m_source;
    qsizetype m_pos = 0;
    int m_row = 1;
    int m_col = 1;
};

// The reserved word for an identifier, or Tok::Identifier.
Tok keywordOf(const QString &identifier);
// How a token is spelt in messages ("END", ";").
QString tokenSpelling(Tok kind);

} // namespace Script

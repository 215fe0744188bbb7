/*
 * Turns script source into tokens for the parser. The Lexer keeps a position together with a
 * 1-based row and column that advance() updates for every character consumed. next() skips blanks
 * and the three comment forms, records where the token starts, and then scans an identifier or
 * keyword, a number, a string or a symbol. Reserved words come from one lower-case table shared by
 * keywordOf and tokenSpelling. Every lexical error throws CompileError at the position where the
 * faulty token or comment began.
 */
#include "Lexer.h"

#include <QHash>

#include <cmath>

namespace Script {

namespace {

// Only ASCII letters and underscore start identifiers; digits may follow (see next()).
bool isIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return isDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

const QHash<QString, Tok> &keywords()
{
    // Built once on first use. Keys are lower case, so callers must lower an identifier before
    // looking it up.
    static const QHash<QString, Tok> table = {
        {"and", Tok::KwAnd},
        {"array", Tok::KwArray},
        {"as", Tok::KwAs},
        {"begin", Tok::KwBegin},
        {"case", Tok::KwCase},
        {"chr", Tok::KwChr},
        {"class", Tok::KwClass},
        {"const", Tok::KwConst},
        {"constructor", Tok::KwConstructor},
        {"div", Tok::KwDiv},
        {"do", Tok::KwDo},
        {"downto", Tok::KwDownto},
        {"else", Tok::KwElse},
        {"end", Tok::KwEnd},
        {"except", Tok::KwExcept},
        {"exit", Tok::KwExit},
        {"external", Tok::KwExternal},
        {"finally", Tok::KwFinally},
        {"for", Tok::KwFor},
        {"forward", Tok::KwForward},
        {"function", Tok::KwFunction},
        {"goto", Tok::KwGoto},
        {"if", Tok::KwIf},
        {"in", Tok::KwIn},
        {"is", Tok::KwIs},
        {"label", Tok::KwLabel},
        {"mod", Tok::KwMod},
        {"nil", Tok::KwNil},
        {"not", Tok::KwNot},
        {"of", Tok::KwOf},
        {"or", Tok::KwOr},
        {"ord", Tok::KwOrd},
        {"out", Tok::KwOut},
        {"procedure", Tok::KwProcedure},
        {"program", Tok::KwProgram},
        {"property", Tok::KwProperty},
        {"record", Tok::KwRecord},
        {"repeat", Tok::KwRepeat},
        {"set", Tok::KwSet},
        {"shl", Tok::KwShl},
        {"shr", Tok::KwShr},
        {"then", Tok::KwThen},
        {"to", Tok::KwTo},
        {"try", Tok::KwTry},
        {"type", Tok::KwType},
        {"unit", Tok::KwUnit},
        {"until", Tok::KwUntil},
        {"uses", Tok::KwUses},
        {"var", Tok::KwVar},
        {"while", Tok::KwWhile},
        {"with", Tok::KwWith},
        {"xor", Tok::KwXor},
    };
    return table;
}

} // namespace

Tok keywordOf(const QString &identifier)
{
    return keywords().value(identifier.toLower(), Tok::Identifier);
}

QString tokenSpelling(Tok kind)
{
    // A linear reverse lookup in the keyword table. Symbol kinds are not in the table and give an
    // empty string.
    for (auto it = keywords().cbegin(); it != keywords().cend(); ++it)
        if (it.value() == kind)
            return it.key().toUpper();
    return QString();
}

Lexer::Lexer(const QString &source)
    : m_source(source)
{ }

void Lexer::fail(const char *text, int row, int col) const
{
    throw CompileError {QString::fromLatin1(text), row, col};
}

// A CR followed by LF does not move the column, so CRLF counts as one line break when the LF is
// consumed. A lone CR ends a line by itself. Every other character, tab included, advances the
// column by one.
void Lexer::advance()
{
    if (m_pos < m_source.size()) {
        if (m_source.at(m_pos) == u'\n') {
            ++m_row;
            m_col = 1;
        } else if (m_source.at(m_pos) == u'\r' && peek(1) != u'\n') {
            ++m_row; // a lone CR ends a line too
            m_col = 1;
        } else if (m_source.at(m_pos) != u'\r') {
            ++m_col;
        }
        ++m_pos;
    }
}

void Lexer::skipBlanksAndComments()
{
    for (;;) {
        const QChar c = peek();
        if (c.isNull() && m_pos >= m_source.size())
            return;
        // Every control character up to space, and the byte-order mark, count as blank.
        if (c.unicode() <= ' ' || c == QChar(0xFEFF)) {
            advance();
        } else if (c == u'/' && peek(1) == u'/') {
            // The line break itself is left and is skipped as a blank on the next pass.
            while (m_pos < m_source.size() && peek() != u'\n' && peek() != u'\r')
                advance();
        } else if (c == u'{') {
            // The start of the comment is kept so that an unterminated one is reported where it
            // opened. The first '}' ends the comment, so comments do not nest.
            const int row = m_row, col = m_col;
            while (m_pos < m_source.size() && peek() != u'}')
                advance();
            if (m_pos >= m_source.size())
                fail("Comment error", row, col);
            advance();
        } else if (c == u'(' && peek(1) == u'*') {
            const int row = m_row, col = m_col;
            advance();
            advance();
            // Stops on "*)"; the two closing characters are consumed only after the end-of-source
            // check.
            while (m_pos < m_source.size() && !(peek() == u'*' && peek(1) == u')'))
                advance();
            if (m_pos >= m_source.size())
                fail("Comment error", row, col);
            advance();
            advance();
        } else {
            return;
        }
    }
}

Token Lexer::next()
{
    skipBlanksAndComments();
    Token t;
    t.row = m_row;
    t.col = m_col;
    // At the end of the source, next() returns Tok::End positioned just past the last character,
    // as many times as it is called.
    if (m_pos >= m_source.size()) {
        t.kind = Tok::End;
        return t;
    }
    const QChar c = peek();
    if (isIdentStart(c)) {
        const qsizetype start = m_pos;
        while (isIdentStart(peek()) || isDigit(peek()))
            advance();
        t.text = m_source.mid(start, m_pos - start);
        t.kind = keywordOf(t.text);
        return t;
    }
    // '$' introduces a hexadecimal integer.
    if (isDigit(c) || c == u'$') {
        Token n = readNumber();
        n.row = t.row;
        n.col = t.col;
        return n;
    }
    // A quote or '#' starts a string, which may chain quoted pieces and character codes.
    if (c == u'\'' || c == u'#') {
        Token s = readString();
        s.row = t.row;
        s.col = t.col;
        return s;
    }
    // The first character is consumed before the switch, so two() peeks at the character after it.
    advance();
    auto two = [&](QChar second, Tok ifTwo, Tok ifOne) {
        if (peek() == second) {
            advance();
            return ifTwo;
        }
        return ifOne;
    };
    switch (c.unicode()) {
    case '+':
        t.kind = Tok::Plus;
        break;
    case '-':
        t.kind = Tok::Minus;
        break;
    case '*':
        t.kind = Tok::Star;
        break;
    case '/':
        t.kind = Tok::Slash;
        break;
    case '=':
        t.kind = Tok::Equal;
        break;
    case '<':
        if (peek() == u'>') {
            advance();
            t.kind = Tok::NotEqual;
        } else {
            t.kind = two(u'=', Tok::LessEqual, Tok::Less);
        }
        break;
    case '>':
        t.kind = two(u'=', Tok::GreaterEqual, Tok::Greater);
        break;
    case ':':
        t.kind = two(u'=', Tok::Assign, Tok::Colon);
        break;
    case ';':
        t.kind = Tok::Semicolon;
        break;
    case ',':
        t.kind = Tok::Comma;
        break;
    case '.':
        // ".." is one token, so "1..5" lexes as 1, "..", 5.
        t.kind = two(u'.', Tok::DotDot, Tok::Period);
        break;
    case '(':
        t.kind = Tok::LParen;
        break;
    case ')':
        t.kind = Tok::RParen;
        break;
    case '[':
        t.kind = Tok::LBracket;
        break;
    case ']':
        t.kind = Tok::RBracket;
        break;
    case '@':
        t.kind = Tok::At;
        break;
    default:
        // Any other character is a syntax error at its own position.
        fail("Syntax error", t.row, t.col);
    }
    return t;
}

Token Lexer::readNumber()
{
    Token t;
    const int row = m_row, col = m_col;
    if (peek() == u'$') {
        advance();
        if (!isHexDigit(peek()))
            fail("Syntax error", row, col);
        std::uint64_t value = 0;
        while (isHexDigit(peek())) {
            // Rejecting a value whose top four bits are set before shifting keeps value * 16
            // inside 64 bits. Seventeen significant digits fail, and values above INT64_MAX wrap
            // negative in the cast: "$FFFFFFFFFFFFFFFF" becomes -1.
            if (value >> 60)
                fail("Syntax error", row, col);
            value = value * 16 + std::uint64_t(QString(peek()).toInt(nullptr, 16));
            advance();
        }
        t.kind = Tok::Integer;
        t.intValue = std::int64_t(value);
        return t;
    }
    const qsizetype start = m_pos;
    while (isDigit(peek()))
        advance();
    bool real = false;
    // A '.' belongs to the number only when a digit follows. "1.x" and "1..2" leave the dot for
    // the next token.
    if (peek() == u'.' && isDigit(peek(1))) {
        real = true;
        advance();
        while (isDigit(peek()))
            advance();
    }
    // 'e' starts an exponent only if a digit follows, possibly after a sign. Otherwise it stays
    // for the next token, as in "1end".
    if ((peek() == u'e' || peek() == u'E')
        && (isDigit(peek(1)) || ((peek(1) == u'+' || peek(1) == u'-') && isDigit(peek(2))))) {
        real = true;
        advance();
        if (peek() == u'+' || peek() == u'-')
            advance();
        while (isDigit(peek()))
            advance();
    }
    const QString text = m_source.mid(start, m_pos - start);
    if (real) {
        t.kind = Tok::Real;
        t.realValue = text.toDouble();
        // A real literal that overflows to infinity is rejected.
        if (!std::isfinite(t.realValue))
            fail("Syntax error", row, col);
        return t;
    }
    bool ok = false;
    // Decimal integers that do not fit in 64 bits fail the conversion and are reported as syntax
    // errors.
    t.intValue = text.toLongLong(&ok);
    if (!ok)
        fail("Syntax error", row, col);
    t.kind = Tok::Integer;
    return t;
}

// Joins adjacent quoted pieces and #codes into one string: 'A'#66'C' gives "ABC". pieces counts
// the characters contributed, which decides isChar.
Token Lexer::readString()
{
    Token t;
    t.kind = Tok::String;
    int pieces = 0;
    for (;;) {
        if (peek() == u'\'') {
            const int row = m_row, col = m_col;
            advance();
            for (;;) {
                // A quoted piece may not run past the end of a line or of the source.
                if (m_pos >= m_source.size() || peek() == u'\n' || peek() == u'\r')
                    fail("String error", row, col);
                if (peek() == u'\'') {
                    // A doubled quote inside quotes stands for one quote character.
                    if (peek(1) == u'\'') {
                        t.text += u'\'';
                        advance();
                        advance();
                        pieces += 1;
                        continue;
                    }
                    advance();
                    break;
                }
                t.text += peek();
                pieces += 1;
                advance();
            }
        } else if (peek() == u'#') {
            const int row = m_row, col = m_col;
            advance();
            std::int64_t code = 0;
            if (peek() == u'$') {
                advance();
                if (!isHexDigit(peek()))
                    fail("Char error", row, col);
                while (isHexDigit(peek())) {
                    code = code * 16 + QString(peek()).toInt(nullptr, 16);
                    // Codes above $FFFF are refused as each digit is added, which also keeps the
                    // accumulator from overflowing on long digit runs.
                    if (code > 0xFFFF)
                        fail("Char error", row, col);
                    advance();
                }
            } else {
                if (!isDigit(peek()))
                    fail("Char error", row, col);
                while (isDigit(peek())) {
                    code = code * 10 + (peek().unicode() - '0');
                    if (code > 0xFFFF)
                        fail("Char error", row, col);
                    advance();
                }
            }
            t.text += QChar(char16_t(code));
            pieces += 1;
        } else {
            break;
        }
    }
    // isChar holds only for exactly one character. '' yields an empty String with pieces 0, and
    // 'ab' yields a String with pieces 2.
    t.isChar = pieces == 1 && t.text.size() == 1;
    return t;
}

} // namespace Script

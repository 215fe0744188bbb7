#pragma once

#include <QString>

// Errors of compiling and running scripts.
namespace Script {

// The engine's exception kinds, in the order scripts see them as `TIFException`.
enum class ErrorKind : int {
    NoError,
    CannotImport,
    InvalidType,
    InternalError,
    InvalidHeader,
    InvalidOpcode,
    InvalidOpcodeParameter,
    NoMainProc,
    OutOfGlobalVarsRange,
    OutOfProcRange,
    OutOfRange,
    OutOfStackRange,
    TypeMismatch,
    UnexpectedEof,
    VersionError,
    DivideByZero,
    MathError,
    CouldNotCallProc,
    OutofRecordRange,
    OutOfMemory,
    Exception,
    NullPointerException,
    NullVariantError,
    InterfaceNotSupported,
    CustomError,
};

inline constexpr int ErrorKindCount = int(ErrorKind::CustomError) + 1;

// The text of an exception as scripts and the host see it (`ExceptionToString`).
QString errorText(ErrorKind kind, const QString &param);

// A run-time error travelling up to the nearest `try` of the script or to the host.
struct RuntimeError
{
    ErrorKind kind = ErrorKind::CustomError;
    QString param;
    QString text; // when empty, errorText(kind, param)
    int row = 0;
    int col = 0;
    bool located = false;
    bool fatal = false; // an interrupt: `except` parts do not catch it

    RuntimeError(ErrorKind k, QString p = {}, QString t = {})
        : kind(k)
        , param(std::move(p))
        , text(std::move(t))
    { }
    QString message() const { return text.isEmpty() ? errorText(kind, param) : text; }
};

// The first error of a compile; compiling stops there.
struct CompileError
{
    QString text;
    int row = 0;
    int col = 0;
};

[[noreturn]] inline void raise(ErrorKind kind, const QString &param = {})
{
    throw RuntimeError(kind, param);
}
// An error shown with a text of its own (for example "Out of string range") but of kind `kind`.
[[noreturn]] inline void raiseText(ErrorKind kind, const QString &text)
{
    throw RuntimeError(kind, text, text);
}

} // namespace Script

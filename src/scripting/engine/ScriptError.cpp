/*
 * Maps each ErrorKind to the text scripts and the host see; only CannotImport, Exception and
 * CustomError use the parameter.
 */
#include "ScriptError.h"

namespace Script {

QString errorText(ErrorKind kind, const QString &param)
{
    switch (kind) {
    case ErrorKind::NoError:
        return QStringLiteral("No Error");
    case ErrorKind::CannotImport:
        // The parameter names what could not be bound, as execute passes Use::name.
        return QStringLiteral("Cannot Import %1").arg(param);
    case ErrorKind::InvalidType:
        return QStringLiteral("Invalid Type");
    case ErrorKind::InternalError:
        return QStringLiteral("Internal error");
    case ErrorKind::InvalidHeader:
        return QStringLiteral("Invalid Header");
    case ErrorKind::InvalidOpcode:
        return QStringLiteral("Invalid Opcode");
    case ErrorKind::InvalidOpcodeParameter:
        return QStringLiteral("Invalid Opcode Parameter");
    case ErrorKind::NoMainProc:
        return QStringLiteral("no Main Proc");
    case ErrorKind::OutOfGlobalVarsRange:
        return QStringLiteral("Out of Global Vars range");
    case ErrorKind::OutOfProcRange:
        return QStringLiteral("Out of Proc Range");
    case ErrorKind::OutOfRange:
        return QStringLiteral("Out Of Range");
    case ErrorKind::OutOfStackRange:
        return QStringLiteral("Out Of Stack Range");
    case ErrorKind::TypeMismatch:
        return QStringLiteral("Type Mismatch");
    case ErrorKind::UnexpectedEof:
        return QStringLiteral("Unexpected End Of File");
    case ErrorKind::VersionError:
        return QStringLiteral("Version error");
    case ErrorKind::DivideByZero:
        return QStringLiteral("divide by Zero");
    case ErrorKind::MathError:
        return QStringLiteral("Math error");
    case ErrorKind::CouldNotCallProc:
        return QStringLiteral("Could not call proc");
    case ErrorKind::OutofRecordRange:
        return QStringLiteral("Out of Record Fields Range");
    case ErrorKind::OutOfMemory:
        return QStringLiteral("Out Of Memory");
    case ErrorKind::Exception:
        // The parameter follows a fixed prefix: param "bad" gives "Exception: bad".
        return QStringLiteral("Exception: %1").arg(param);
    case ErrorKind::NullPointerException:
        return QStringLiteral("Null Pointer Exception");
    case ErrorKind::NullVariantError:
        return QStringLiteral("Null variant error");
    case ErrorKind::InterfaceNotSupported:
        return QStringLiteral("Interface not supported");
    case ErrorKind::CustomError:
        // A custom error has no text of its own, so the parameter is the whole message, as with
        // the interrupt error Runtime throws.
        return param;
    }
    // Reached only for a value outside the listed kinds, such as an int cast to ErrorKind; the
    // parameter is returned as is.
    return param;
}

} // namespace Script

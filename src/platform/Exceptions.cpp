/*
 * Defines the exception constructors, keeping each message as a QString and as UTF-8 bytes.
 */
#include "Exceptions.h"

// The UTF-8 copy lives as long as the exception, so what() can hand out its pointer.
Exception::Exception(const QString &message)
    : m_message(message)
    , m_utf8(message.toUtf8())
{ }

// The message used when none is given.
ERangeError::ERangeError()
    : Exception(QStringLiteral("Range check error"))
{ }

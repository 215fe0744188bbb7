#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The project's exception classes. Where an operation raises an error with a message, it throws
// one of these carrying exactly that message; scripts see it as a run-time error.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A number outside the range its target can hold.
class ERangeError : public Exception
{
public:
    ERangeError();
    using Exception::Exception;
};

// Text that is not a number where a number was required.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

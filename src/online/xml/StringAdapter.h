#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Character adapters: they turn the text of an XML document, in the document's encoding, into the
// program's 8-bit text (UTF-8) and back. TStringAdapter is the front object a document uses; it
// handles the five XML entities itself and hands the rest to an encoding-specific adapter that the
// registry creates by encoding name.

class EStringAdapterException : public Exception
{
public:
    using Exception::Exception;
};

// An encoding name that no registered adapter handles.
class ESAWrongEncodingException : public EStringAdapterException
{
public:
    using EStringAdapterException::EStringAdapterException;
};

// A byte that cannot start a character of the document's encoding.
class ESAIllegalCharacterException : public EStringAdapterException
{
public:
    using EStringAdapterException::EStringAdapterException;
};

struct TStringAdapterOptions
{
    // Illegal bytes are dropped instead of raising ESAIllegalCharacterException.
    bool IgnoreIllegalCharacters = false;
    // The ISO-8859-1 adapter writes named entities ("&copy;") rather than numeric ones ("&#169;").
    bool UseNamedEntities = true;
};

// One encoding. Decode turns document bytes into UTF-8, Encode turns UTF-8 into document bytes.
class TBaseStringAdapter
{
public:
    explicit TBaseStringAdapter(const TStringAdapterOptions *options);
    virtual ~TBaseStringAdapter();
    TBaseStringAdapter(const TBaseStringAdapter &) = delete;
    TBaseStringAdapter &operator=(const TBaseStringAdapter &) = delete;

    virtual QString EncodingName() const = 0;
    virtual QByteArray Decode(const QByteArray &text) const = 0;
    virtual QByteArray Encode(const QByteArray &text) const = 0;

protected:
    const TStringAdapterOptions &options() const;

private:
    const TStringAdapterOptions *m_options;
};

// The front object: the encoding name it was given, the options and the current inner adapter.
class TStringAdapter
{
public:
    // The options are not owned and must outlive the adapter; none means the defaults.
    TStringAdapter(const QString &encodingName, const TStringAdapterOptions *options);
    ~TStringAdapter();
    TStringAdapter(const TStringAdapter &) = delete;
    TStringAdapter &operator=(const TStringAdapter &) = delete;

    const QString &EncodingName() const { return m_encodingName; }
    // The name of the inner adapter's encoding ("UTF-8", "ISO-8859-1", empty for the default).
    QString AdapterEncodingName() const;
    // Trims the name and replaces the inner adapter; an unknown name raises ESAWrongEncodingException
    // and keeps the current one.
    void SetEncoding(const QString &name);
    const TStringAdapterOptions *Options() const { return m_options; }
    // Takes the options only when none are set yet.
    void SetOptions(const TStringAdapterOptions *options);

    // Document bytes to UTF-8; unless `raw`, the XML entity references are resolved first.
    QByteArray Decode(const QByteArray &text, bool raw) const;
    // UTF-8 to document bytes; unless `raw`, the XML special characters are escaped first.
    QByteArray Encode(const QByteArray &text, bool raw) const;

private:
    QString m_encodingName;
    const TStringAdapterOptions *m_options = nullptr;
    std::unique_ptr<TBaseStringAdapter> m_adapter;
};

// The process-wide list of adapter classes, filled at first use with UTF-8, the default adapter
// and ISO-8859-1, in that order. Names are compared ignoring letter case.
namespace TStringAdapterRegistry {

using Factory = std::function<std::unique_ptr<TBaseStringAdapter>(const TStringAdapterOptions *)>;

// Adds an adapter class; a name that is registered already is ignored.
void Register(const QString &encodingName, Factory factory);
bool IsSupported(const QString &encodingName);
// Raises ESAWrongEncodingException "Requested encoding type is unkown/unsupported (name)!".
std::unique_ptr<TBaseStringAdapter> Create(const QString &encodingName, const TStringAdapterOptions *options);
QStringList RegisteredNames();

} // namespace TStringAdapterRegistry

// Resolves "&quot;", "&apos;", "&amp;", "&lt;", "&gt;" and their decimal forms in one pass: text a
// replacement produces is not looked at again, so "&amp;lt;" gives "&lt;".
QByteArray DecodeXMLEntities(const QByteArray &text);
QByteArray EncodeXMLEntities(const QByteArray &text);

/*
 * Keeps the process-wide list of encoding adapters and the front object that uses it. The list is
 * a static vector of name and factory pairs, built on first use and searched in order, ignoring
 * case. TStringAdapter keeps the encoding name, a borrowed options pointer and an inner adapter
 * made by the registry. Around that inner adapter it resolves or escapes the five XML entities,
 * unless the caller asks for raw text.
 */
#include "StringAdapter.h"

#include "online/xml/EncodingAdapters.h"

#include <vector>

namespace {

struct RegisteredAdapter
{
    QString name;
    TStringAdapterRegistry::Factory factory;
};

// Wraps the adapter's constructor as a Factory, so each Create call builds a new instance that
// shares the caller's options pointer.
template <typename Adapter>
TStringAdapterRegistry::Factory factoryOf()
{
    return [](const TStringAdapterOptions *options) { return std::make_unique<Adapter>(options); };
}

std::vector<RegisteredAdapter> &registry()
{
    // A function-local static is built on the first call, so the three built-in adapters exist
    // before any Register or lookup. Their order is the order RegisteredNames reports.
    static std::vector<RegisteredAdapter> adapters {
        {QStringLiteral("UTF-8"), factoryOf<TUTF_8Adapter>()},
        {QString(), factoryOf<TDefaultAdapter>()},
        {QStringLiteral("ISO-8859-1"), factoryOf<TISO8859_1Adapter>()},
    };
    return adapters;
}

const RegisteredAdapter *findAdapter(const QString &name)
{
    for (const RegisteredAdapter &adapter : registry()) {
        // The first entry whose name matches wins. An empty name matches only the default
        // adapter's empty name.
        if (adapter.name.compare(name, Qt::CaseInsensitive) == 0)
            return &adapter;
    }
    return nullptr;
}

const TStringAdapterOptions &defaultOptions()
{
    // Used whenever an adapter was given no options, so options() never hands back a null
    // reference.
    static const TStringAdapterOptions options;
    return options;
}

struct EntityReference
{
    QByteArrayView reference;
    char character;
};

// Only these ten exact spellings are resolved. Other references, such as hexadecimal ones, are
// left as they are.
constexpr EntityReference XMLEntities[] = {
    {"&quot;", '"'},
    {"&#34;", '"'},
    {"&#39;", '\''},
    {"&apos;", '\''},
    {"&amp;", '&'},
    {"&#38;", '&'},
    {"&lt;", '<'},
    {"&#60;", '<'},
    {"&gt;", '>'},
    {"&#62;", '>'},
};

} // namespace

TBaseStringAdapter::TBaseStringAdapter(const TStringAdapterOptions *options)
    : m_options(options)
{ }

TBaseStringAdapter::~TBaseStringAdapter() = default;

const TStringAdapterOptions &TBaseStringAdapter::options() const
{
    return m_options ? *m_options : defaultOptions();
}

TStringAdapter::TStringAdapter(const QString &encodingName, const TStringAdapterOptions *options)
    : m_options(options)
{
    SetEncoding(encodingName);
}

TStringAdapter::~TStringAdapter() = default;

QString TStringAdapter::AdapterEncodingName() const
{
    return m_adapter->EncodingName();
}

void TStringAdapter::SetEncoding(const QString &name)
{
    // Create throws before either member is assigned, so an unknown name leaves both the old
    // adapter and the old name in place.
    const QString trimmed = name.trimmed();
    m_adapter = TStringAdapterRegistry::Create(trimmed, m_options);
    m_encodingName = trimmed;
}

void TStringAdapter::SetOptions(const TStringAdapterOptions *options)
{
    if (m_options)
        return;
    m_options = options;
    // The inner adapter has to see the new options too.
    m_adapter = TStringAdapterRegistry::Create(m_encodingName, m_options);
}

QByteArray TStringAdapter::Decode(const QByteArray &text, bool raw) const
{
    // Entities are resolved on the document bytes before the inner adapter converts them, because
    // all ten references are plain ASCII in every supported encoding.
    return m_adapter->Decode(raw ? text : DecodeXMLEntities(text));
}

QByteArray TStringAdapter::Encode(const QByteArray &text, bool raw) const
{
    // Escaping runs before the inner adapter, so the entities that the adapter itself writes (such
    // as "&#8364;") are not escaped a second time.
    return m_adapter->Encode(raw ? text : EncodeXMLEntities(text));
}

namespace TStringAdapterRegistry {

void Register(const QString &encodingName, Factory factory)
{
    // Matching ignores case, so registering "utf-8" has no effect.
    if (findAdapter(encodingName))
        return;
    registry().push_back({encodingName, std::move(factory)});
}

bool IsSupported(const QString &encodingName)
{
    return findAdapter(encodingName) != nullptr;
}

std::unique_ptr<TBaseStringAdapter> Create(const QString &encodingName, const TStringAdapterOptions *options)
{
    const RegisteredAdapter *adapter = findAdapter(encodingName);
    if (!adapter) {
        throw ESAWrongEncodingException(
            QStringLiteral("Requested encoding type is unkown/unsupported (%1)!").arg(encodingName));
    }
    return adapter->factory(options);
}

QStringList RegisteredNames()
{
    QStringList names;
    for (const RegisteredAdapter &adapter : registry())
        names.append(adapter.name);
    return names;
}

} // namespace TStringAdapterRegistry

// Example: "a&amp;lt;b" finds "&amp;" at 1, appends "a" and '&', and sets copied to 6. No '&'
// follows, so the result is "a&lt;b". A text without '&' is returned unchanged.
QByteArray DecodeXMLEntities(const QByteArray &text)
{
    qsizetype amp = text.indexOf('&');
    if (amp < 0)
        return text;
    QByteArray result;
    result.reserve(text.size());
    qsizetype copied = 0;
    while (amp >= 0) {
        const QByteArrayView rest = QByteArrayView(text).sliced(amp);
        for (const EntityReference &entity : XMLEntities) {
            if (rest.startsWith(entity.reference)) {
                result.append(QByteArrayView(text).sliced(copied, amp - copied));
                result.append(entity.character);
                copied = amp + entity.reference.size();
                break;
            }
        }
        // After a match, the search resumes behind the replaced reference, so replaced text is
        // never read again. After an unknown '&', such as "&x;", it resumes one byte on, and that
        // '&' is copied later as plain text.
        amp = text.indexOf('&', std::max(copied, amp + 1));
    }
    result.append(QByteArrayView(text).sliced(copied));
    return result;
}

QByteArray EncodeXMLEntities(const QByteArray &text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    const char *data = text.constData();
    // This fast scan finds the first special character. A text with none is returned as it came.
    while (i < size && data[i] != '&' && data[i] != '"' && data[i] != '\'' && data[i] != '<' && data[i] != '>')
        ++i;
    if (i == size)
        return text;
    // The clean prefix is copied once. Example: "a<b" becomes "a" + "&lt;" + "b".
    QByteArray result = text.left(i);
    result.reserve(size + 16);
    for (; i < size; ++i) {
        switch (data[i]) {
        case '&':
            result.append("&amp;");
            break;
        case '"':
            result.append("&quot;");
            break;
        case '\'':
            result.append("&apos;");
            break;
        case '<':
            result.append("&lt;");
            break;
        case '>':
            result.append("&gt;");
            break;
        default:
            result.append(data[i]);
        }
    }
    return result;
}

// The frame entries of an ID3v2 tag for scripts: pictures, comments and lyrics, unknown frames,
// and their collections.
#include "BindingSupport.h"

#include "platform/Exceptions.h"
#include "tags/id3v2/TagID3v2.h"

#include <QIODevice>

namespace TagScript {

namespace {

// The script names of an entry kind and its collection, and what it shows as DisplayName.
template <class E>
struct Names;
// Each specialization gives the script class names used as binding keys, the TClass slots looked
// up through the run context, and the text DisplayName returns for that entry kind.
template <>
struct Names<TID3v2Picture>
{
    static constexpr const char *item = "TID3v2Picture";
    static constexpr TClass itemClass = TClass::Picture;
    static constexpr TClass listClass = TClass::PictureList;
    static constexpr const char *list = "TID3v2PictureList";
    static QString displayName(const TID3v2Picture &e) { return e.Description(); }
};
template <>
struct Names<TID3v2Text>
{
    static constexpr const char *item = "TID3v2Text";
    static constexpr TClass itemClass = TClass::Text;
    static constexpr TClass listClass = TClass::TextList;
    static constexpr const char *list = "TID3v2TextList";
    static QString displayName(const TID3v2Text &e) { return e.ContentDescriptor(); }
};
template <>
struct Names<TID3v2UnknownData>
{
    static constexpr const char *item = "TID3v2UnknownData";
    static constexpr TClass itemClass = TClass::UnknownData;
    static constexpr TClass listClass = TClass::UnknownDataList;
    static constexpr const char *list = "TID3v2UnknownDataList";
    static QString displayName(const TID3v2UnknownData &e) { return QString::fromLatin1(e.TagName()); }
};

// Builds a binding key from the class name in lower case and the member as given, e.g.
// key("TID3v2Picture", "create") gives "tid3v2picture.create"; every member name passed here is
// already lower case.
QString key(const char *cls, const char *member)
{
    return QString::fromLatin1(cls).toLower() + u'.' + QLatin1StringView(member);
}

template <class E>
ObjectPtr wrapEntry(const HostCall &c, E *entry)
{
    // A null entry, such as a find that matched nothing, reaches the script as nil instead of a
    // wrapper.
    if (!entry)
        return nullptr;
    // The wrapper is kept as the entry's lifetime companion, so wrapping the same entry again in
    // the run returns the same script object.
    return wrapOwn(c, entry, entry->Lifetime(), classOf(c, Names<E>::itemClass));
}

// An edit of an entry marks its tag changed (the entries leave that to their callers).
template <class E>
void touched(E &entry)
{
    // OwnerTag raising Exception is taken to mean the entry belongs to no tag; any other exception
    // passes on to the script.
    try {
        TTagID3v2 &tag = entry.OwnerTag();
        tag.SetChanged(true);
        // Marking the tag as existing as well as changed covers an entry added to a tag that had
        // not been read from the file.
        tag.SetTagExists(true);
    } catch (const Exception &) {
        // An entry of no tag has nothing to mark.
    }
}

template <class L>
void touchedList(L &list)
{
    // Tag() can be null, and then there is nothing to mark.
    if (TTagID3v2 *tag = list.Tag()) {
        tag->SetChanged(true);
        tag->SetTagExists(true);
    }
}

// Valid indexes run from 0 to count - 1, so an empty list rejects every index; the message carries
// the number the script gave.
qsizetype checkedIndex(const HostCall &c, int at, qsizetype count)
{
    const std::int64_t index = c.integer(at);
    if (index < 0 || index >= count)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return qsizetype(index);
}

// Only ID3v2 versions 2, 3 and 4 pass; the value is range-checked as a 64-bit integer before it is
// narrowed to quint8.
quint8 frameVersion(const HostCall &c, int at)
{
    const std::int64_t version = c.integer(at);
    if (version < 2 || version > 4)
        throw Exception(QStringLiteral("ID3v2 version %1 is not 2, 3 or 4").arg(version));
    return quint8(version);
}

// LoadFromID3v2Stream( Stream; Size; Version): the next Size bytes of the stream as a frame body.
template <class E>
void loadFromStream(HostCall &c, E &entry)
{
    QIODevice &stream = argument<QIODevice>(c, 0);
    // Bytes left from the current position; zero at or past the end, so the read never asks for a
    // negative length.
    const qint64 left = std::max<qint64>(0, stream.size() - stream.pos());
    // Size goes through quint32 before the min, so a negative Size such as -1 becomes 4294967295
    // and the read takes all bytes that are left.
    const QByteArray body = stream.read(std::min<qint64>(left, qint64(quint32(c.integer(1)))));
    const quint8 version = frameVersion(c, 2);
    entry.LoadFromID3v2Stream(body, version);
    touched(entry);
}

template <class E>
void saveToStream(HostCall &c, E &entry)
{
    QIODevice &stream = argument<QIODevice>(c, 0);
    QByteArray frame;
    // The frame is built in memory first, so a bad version raises before anything is written to
    // the stream.
    entry.SaveToID3v2Stream(frame, frameVersion(c, 1));
    // A short write, or QIODevice::write returning -1, raises instead of leaving the script
    // unaware of a partial frame.
    if (stream.write(frame) != frame.size())
        throw Exception(QStringLiteral("Stream write error"));
}

// What every entry kind has as a TCollectionItem of its list.
template <class E>
void bindItem(Bindings &b)
{
    const char *cls = Names<E>::item;
    b.bind(key(cls, "create"), [](HostCall &c) {
        // The shared pointer is passed as the wrapper's keeper, so the new entry lives exactly as
        // long as the script holds the wrapper.
        auto made = std::make_shared<E>();
        E *raw = made.get();
        // adoptOwn also sets the entry's companion, so wrapEntry later finds this same wrapper for
        // it.
        c.setResult(adoptOwn(c.targetClass(), raw, raw->Lifetime(), std::move(made)));
    });
    b.bind(key(cls, "loadfromid3v2stream"), [](HostCall &c) { loadFromStream(c, self<E>(c)); });
    b.bind(key(cls, "savetoid3v2stream"), [](HostCall &c) { saveToStream(c, self<E>(c)); });
    b.bind(key(cls, "displayname"), [](HostCall &c) { c.setResult(Names<E>::displayName(self<E>(c))); });
    b.bind(key(cls, "displayname:="), [](HostCall &c) {
        // self is called first so that a call on a freed entry raises that error rather than the
        // read-only message.
        self<E>(c);
        throw Exception(QStringLiteral("DisplayName is read-only"));
    });
    b.bind(key(cls, "assign"), [](HostCall &c) {
        E &target = self<E>(c);
        E &source = argument<E>(c, 0);
        // Assigning an entry to itself is skipped, which also leaves its tag unmarked.
        if (&source != &target) {
            target.Assign(source);
            touched(target);
        }
    });
}

// The item's place in its list, found through the owning tag's lists.
template <class E>
typename E::List *owningList(E &entry);
template <>
TID3v2PictureList *owningList(TID3v2Picture &entry)
{
    try {
        // A picture counts as placed only if the owning tag's Pictures list holds this very entry,
        // found by address.
        TID3v2PictureList &list = entry.OwnerTag().Pictures();
        return list.IndexOf(&entry) >= 0 ? &list : nullptr;
    } catch (const Exception &) {
        return nullptr;
    }
}
// Same test as for pictures, against the tag's UnknownData list.
template <>
TID3v2UnknownDataList *owningList(TID3v2UnknownData &entry)
{
    try {
        TID3v2UnknownDataList &list = entry.OwnerTag().UnknownData();
        return list.IndexOf(&entry) >= 0 ? &list : nullptr;
    } catch (const Exception &) {
        return nullptr;
    }
}
template <>
TID3v2TextList *owningList(TID3v2Text &entry)
{
    // A text entry can sit in either of two lists of its tag; Comments is searched before
    // UnsyncLyrics.
    try {
        TTagID3v2 &tag = entry.OwnerTag();
        for (TID3v2TextList *list : {&tag.Comments(), &tag.UnsyncLyrics()})
            if (list->IndexOf(&entry) >= 0)
                return list;
    } catch (const Exception &) { }
    return nullptr;
}

template <class E>
void bindItemPlace(Bindings &b)
{
    const char *cls = Names<E>::item;
    // Lists a script made hold their entries too, but only the tag's own lists are found here.
    b.bind(key(cls, "collection"), [](HostCall &c) {
        auto *list = owningList(self<E>(c));
        // The list wrapper's lifetime is its tag's, so the script's reference to the list notices
        // when that tag goes.
        c.setResult(list ? wrap(c, list, classOf(c, Names<E>::listClass), list->Tag()->LifetimeToken()) : nullptr);
    });
    b.bind(key(cls, "collection:="), [](HostCall &c) {
        self<E>(c);
        throw Exception(QStringLiteral("An entry cannot move to another list"));
    });
    // Index and ID share this getter; it gives -1 for an entry in none of its tag's lists.
    auto index = [](HostCall &c) {
        E &entry = self<E>(c);
        auto *list = owningList(entry);
        c.setResult(std::int64_t(list ? list->IndexOf(&entry) : -1));
    };
    b.bind(key(cls, "index"), index);
    b.bind(key(cls, "id"), index);
    b.bind(key(cls, "index:="), [](HostCall &c) {
        E &entry = self<E>(c);
        auto *list = owningList(entry);
        if (!list)
            throw Exception(QStringLiteral("The entry is in no list of its tag"));
        // The new index is clamped into the list, e.g. with 3 entries a request for 7 moves the
        // entry to 2 and -1 moves it to 0.
        list->Move(list->IndexOf(&entry), qsizetype(std::clamp<std::int64_t>(c.integer(0), 0, list->Count() - 1)));
        touchedList(*list);
    });
}

// What every entry list has as a TCollection.
template <class E>
void bindList(Bindings &b)
{
    using List = typename E::List;
    const char *cls = Names<E>::list;
    b.bind(key(cls, "count"), [](HostCall &c) { c.setResult(std::int64_t(self<List>(c).Count())); });
    b.bind(key(cls, "items"), [](HostCall &c) {
        List &list = self<List>(c);
        // An out-of-range index raises before Items is called; the entry comes back as its
        // existing wrapper if one exists.
        c.setResult(wrapEntry(c, &list.Items(checkedIndex(c, 0, list.Count()))));
    });
    b.bind(key(cls, "items:="), [](HostCall &c) {
        List &list = self<List>(c);
        E &target = list.Items(checkedIndex(c, 0, list.Count()));
        E &source = argument<E>(c, 1);
        if (&source != &target) {
            // The source is copied into the entry already in that slot, so wrappers the script
            // holds for that entry stay valid.
            target.Assign(source);
            touchedList(list);
        }
    });
    b.bind(key(cls, "add"), [](HostCall &c) {
        List &list = self<List>(c);
        // Add appends a new empty entry, and the tag is marked changed even before the script
        // fills it in.
        E &added = list.Add();
        touchedList(list);
        c.setResult(wrapEntry(c, &added));
    });
    b.bind(key(cls, "clear"), [](HostCall &c) {
        List &list = self<List>(c);
        // Clearing an empty list leaves its tag unmarked.
        if (list.Count() > 0)
            touchedList(list);
        list.Clear();
    });
    b.bind(key(cls, "delete"), [](HostCall &c) {
        List &list = self<List>(c);
        list.Delete(checkedIndex(c, 0, list.Count()));
        touchedList(list);
    });
    b.bind(key(cls, "insert"), [](HostCall &c) {
        List &list = self<List>(c);
        const std::int64_t at = c.integer(0);
        // Unlike Items, Insert accepts Count itself, which appends.
        if (at < 0 || at > list.Count())
            throw Exception(QStringLiteral("List index out of bounds (%1)").arg(at));
        E &added = list.Add();
        // The new entry is made at the end and then moved, e.g. with 2 entries Insert(0) adds at 2
        // and moves it from 2 to 0.
        list.Move(list.Count() - 1, qsizetype(at));
        touchedList(list);
        c.setResult(wrapEntry(c, &added));
    });
    // Entries have no identity of their own: an ID is the entry's index.
    b.bind(key(cls, "finditemid"), [](HostCall &c) {
        List &list = self<List>(c);
        const std::int64_t id = c.integer(0);
        // An out-of-range ID gives nil rather than raising as Items does.
        c.setResult(id >= 0 && id < list.Count() ? wrapEntry(c, &list.Items(qsizetype(id))) : nullptr);
    });
    // These only check that the list is still there; they change nothing.
    b.bind(key(cls, "beginupdate"), [](HostCall &c) { self<List>(c); });
    b.bind(key(cls, "endupdate"), [](HostCall &c) { self<List>(c); });
    // Copies the other list's entries (copies first: the other list may be this one).
    b.bind(key(cls, "assign"), [](HostCall &c) {
        List &target = self<List>(c);
        List &source = argument<List>(c, 0);
        if (&source == &target)
            return;
        // Copies are built into separate entries, which the loop below assigns into new entries of
        // the target after Clear.
        std::vector<std::unique_ptr<E>> copies;
        for (const auto &entry : source) {
            copies.push_back(std::make_unique<E>());
            copies.back()->Assign(*entry);
        }
        target.Clear();
        for (const auto &copy : copies)
            target.Add().Assign(*copy);
        touchedList(target);
    });
}

// A list of the script's own: its entries belong to a tag of their own, which nothing saves.
template <class List>
struct TStandaloneList
{
    // The tag is declared before the list so that it is built first and the list is handed a
    // constructed tag; it is also destroyed after the list.
    TTagID3v2 tag;
    List list;
    explicit TStandaloneList(const QByteArray &field)
        : list(field, &tag)
    { }
};

void bindPictures(Bindings &b)
{
    using E = TID3v2Picture;
    const char *cls = "TID3v2Picture";
    // PictureData reaches the script as one character per byte, and the setter turns each
    // character back into one byte.
    b.bind(key(cls, "picturedata"), [](HostCall &c) { c.setResult(bytesToScript(self<E>(c).PictureData())); });
    b.bind(key(cls, "picturedata:="), [](HostCall &c) {
        E &picture = self<E>(c);
        picture.SetPictureData(scriptToBytes(c.string(0)));
        touched(picture);
    });
    b.bind(key(cls, "picturedatasize"), [](HostCall &c) { c.setResult(std::int64_t(self<E>(c).PictureDataSize())); });
    b.bind(key(cls, "description"), [](HostCall &c) { c.setResult(self<E>(c).Description()); });
    b.bind(key(cls, "description:="), [](HostCall &c) {
        E &picture = self<E>(c);
        picture.SetDescription(c.string(0));
        touched(picture);
    });
    b.bind(key(cls, "picturetype"), [](HostCall &c) { c.setResult(std::int64_t(self<E>(c).PictureType())); });
    b.bind(key(cls, "picturetype:="), [](HostCall &c) {
        E &picture = self<E>(c);
        // The value is cut to its low 8 bits, e.g. 300 is stored as 44.
        picture.SetPictureType(quint8(c.integer(0)));
        touched(picture);
    });
    b.bind(key(cls, "mimetype"), [](HostCall &c) { c.setResult(self<E>(c).MimeType()); });
    b.bind(key(cls, "mimetype:="), [](HostCall &c) {
        E &picture = self<E>(c);
        picture.SetMimeType(c.string(0));
        touched(picture);
    });
    b.bind(key(cls, "clearpicture"), [](HostCall &c) {
        E &picture = self<E>(c);
        picture.ClearPicture();
        touched(picture);
    });
    b.bind(key(cls, "loadfromfile"), [](HostCall &c) {
        E &picture = self<E>(c);
        picture.LoadFromFile(c.string(0));
        touched(picture);
    });
    b.bind(key(cls, "tostream"), [](HostCall &c) {
        E &picture = self<E>(c);
        // ToStream reporting failure raises the same stream write error as SaveToID3v2Stream.
        if (!picture.ToStream(argument<QIODevice>(c, 0)))
            throw Exception(QStringLiteral("Stream write error"));
    });

    const char *list = "TID3v2PictureList";
    b.bind(key(list, "create"), [](HostCall &c) {
        // The argument must be a tag of ID3v2 kind; nil raises a null pointer error and any other
        // tag kind a type mismatch.
        if (!dynamic_cast<TTagID3v2 *>(&argument<TTagBase>(c, 0)))
            Script::raise(Script::ErrorKind::TypeMismatch);
        // The new list is the Pictures list of a tag made for it; the wrapper holds that tag
        // through the keeper, so the list lives while the script holds it.
        auto holder = std::make_shared<TTagID3v2>();
        TID3v2PictureList *raw = &holder->Pictures();
        auto object = adopt(c.targetClass(), raw, std::move(holder));
        // Registering the wrapper lets wrap find this object for the same list later in the run
        // instead of making a second one.
        c.runtime().cacheWrapper(raw, object);
        c.setResult(object);
    });
    using L = TID3v2PictureList;
    b.bind(key(list, "findpicturetypeanddescription"), [](HostCall &c) {
        c.setResult(wrapEntry(c, self<L>(c).FindPictureTypeAndDescription(quint8(c.integer(0)), c.string(1))));
    });
    b.bind(key(list, "finddescription"),
        [](HostCall &c) { c.setResult(wrapEntry(c, self<L>(c).FindDescription(c.string(0)))); });
    b.bind(key(list, "findpicturetype"),
        [](HostCall &c) { c.setResult(wrapEntry(c, self<L>(c).FindPictureType(quint8(c.integer(0))))); });
    b.bind(key(list, "findmimetype"),
        [](HostCall &c) { c.setResult(wrapEntry(c, self<L>(c).FindMimeType(c.string(0)))); });
    // Each sort member is bound from this table; the lambda captures its member pointer by value.
    const std::pair<const char *, void (L::*)()> sorts[] = {{"sortdescription", &L::SortDescription},
        {"sortpicturetype", &L::SortPictureType}, {"sortmimetype", &L::SortMimeType}};
    for (const auto &[name, sort] : sorts)
        b.bind(key(list, name), [sort](HostCall &c) { (self<L>(c).*sort)(); });
}

void bindTexts(Bindings &b)
{
    using E = TID3v2Text;
    const char *cls = "TID3v2Text";
    b.bind(key(cls, "contentdescriptor"), [](HostCall &c) { c.setResult(self<E>(c).ContentDescriptor()); });
    b.bind(key(cls, "contentdescriptor:="), [](HostCall &c) {
        E &text = self<E>(c);
        text.SetContentDescriptor(c.string(0));
        touched(text);
    });
    b.bind(key(cls, "language"), [](HostCall &c) { c.setResult(QString::fromLatin1(self<E>(c).Language())); });
    b.bind(key(cls, "language:="), [](HostCall &c) {
        E &text = self<E>(c);
        // Only the first three characters are kept, e.g. "abcd" is stored as "abc".
        text.SetLanguage(scriptToBytes(c.string(0).left(3)));
        touched(text);
    });
    b.bind(key(cls, "text"), [](HostCall &c) { c.setResult(self<E>(c).Text()); });
    b.bind(key(cls, "text:="), [](HostCall &c) {
        E &text = self<E>(c);
        text.SetText(c.string(0));
        touched(text);
    });
    // TextCRLF has no setter bound here.
    b.bind(key(cls, "textcrlf"), [](HostCall &c) { c.setResult(self<E>(c).TextCRLF()); });

    const char *list = "TID3v2TextList";
    using L = TID3v2TextList;
    b.bind(key(list, "create"), [](HostCall &c) {
        // The field name is cut to four characters, e.g. "ABCDE" becomes "ABCD"; the list and the
        // tag it belongs to live in one holder kept by the wrapper.
        const QByteArray field = scriptToBytes(c.string(0).left(4));
        auto holder = std::make_shared<TStandaloneList<L>>(field);
        L *raw = &holder->list;
        auto object = adopt(c.targetClass(), raw, std::move(holder));
        c.runtime().cacheWrapper(raw, object);
        c.setResult(object);
    });
    b.bind(key(list, "tagfield"), [](HostCall &c) { c.setResult(QString::fromLatin1(self<L>(c).TagField())); });
    b.bind(key(list, "findcontentdescriptor"),
        [](HostCall &c) { c.setResult(wrapEntry(c, self<L>(c).FindContentDescriptor(c.string(0)))); });
    b.bind(key(list, "findlanguage"),
        [](HostCall &c) { c.setResult(wrapEntry(c, self<L>(c).FindLanguage(scriptToBytes(c.string(0).left(3))))); });
    b.bind(key(list, "findlyrics"), [](HostCall &c) { c.setResult(wrapEntry(c, self<L>(c).FindLyrics(c.string(0)))); });
    const std::pair<const char *, void (L::*)()> sorts[] = {{"sortcontentdescriptor", &L::SortContentDescriptor},
        {"sortlanguage", &L::SortLanguage}, {"sortlyrics", &L::SortLyrics}};
    for (const auto &[name, sort] : sorts)
        b.bind(key(list, name), [sort](HostCall &c) { (self<L>(c).*sort)(); });
}

void bindUnknownData(Bindings &b)
{
    using E = TID3v2UnknownData;
    const char *cls = "TID3v2UnknownData";
    b.bind(key(cls, "data"), [](HostCall &c) { c.setResult(bytesToScript(self<E>(c).Data())); });
    b.bind(key(cls, "data:="), [](HostCall &c) {
        E &data = self<E>(c);
        data.SetData(scriptToBytes(c.string(0)));
        touched(data);
    });
    b.bind(key(cls, "datasize"), [](HostCall &c) { c.setResult(std::int64_t(self<E>(c).DataSize())); });
    b.bind(key(cls, "cleardata"), [](HostCall &c) {
        E &data = self<E>(c);
        data.ClearData();
        touched(data);
    });

    const char *list = "TID3v2UnknownDataList";
    using L = TID3v2UnknownDataList;
    b.bind(key(list, "create"), [](HostCall &c) {
        auto holder = std::make_shared<TTagID3v2>();
        L *raw = &holder->UnknownData();
        auto object = adopt(c.targetClass(), raw, std::move(holder));
        c.runtime().cacheWrapper(raw, object);
        c.setResult(object);
    });
    b.bind(key(list, "findtagname"),
        [](HostCall &c) { c.setResult(wrapEntry(c, self<L>(c).FindTagName(scriptToBytes(c.string(0).left(4))))); });
    // The first entry holding exactly these bytes.
    b.bind(key(list, "finddata"), [](HostCall &c) {
        // The whole byte array must match: a shorter or longer Data never counts, and nil comes
        // back when no entry matches.
        const QByteArray bytes = scriptToBytes(c.string(0));
        E *found = nullptr;
        for (const auto &entry : self<L>(c))
            if (entry->Data() == bytes) {
                found = entry.get();
                break;
            }
        c.setResult(wrapEntry(c, found));
    });
    b.bind(key(list, "finddatasize"),
        [](HostCall &c) { c.setResult(wrapEntry(c, self<L>(c).FindDataSize(quint32(c.integer(0))))); });
}

} // namespace

// Registers the members every entry kind shares, then where an entry sits in its tag's lists, then
// the list members, then what each kind has of its own.
void bindEntries(Bindings &b)
{
    bindItem<TID3v2Picture>(b);
    bindItem<TID3v2Text>(b);
    bindItem<TID3v2UnknownData>(b);
    bindItemPlace<TID3v2Picture>(b);
    bindItemPlace<TID3v2Text>(b);
    bindItemPlace<TID3v2UnknownData>(b);
    bindList<TID3v2Picture>(b);
    bindList<TID3v2Text>(b);
    bindList<TID3v2UnknownData>(b);
    bindPictures(b);
    bindTexts(b);
    bindUnknownData(b);
}

} // namespace TagScript

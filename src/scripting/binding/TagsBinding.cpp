// The tags for scripts: TTagBase with the common values, and the ID3v1, ID3v2, Vorbis and WAV tags.
#include "BindingSupport.h"

#include "platform/Exceptions.h"
#include "scripting/engine/DateTimeText.h"
#include "tags/artists/ArtistDatabases.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <QDateTime>
#include <QIODevice>

namespace TagScript {

namespace {

// Self as the base tag class. Members shared by every tag class use this, so they act on whichever
// subclass Self really is.
TTagBase &tag(const HostCall &c)
{
    return self<TTagBase>(c);
}

// Narrows Self to T with dynamic_cast and raises TypeMismatch when Self's dynamic type is neither
// T nor derived from it. Class-specific members that use this therefore do not run on another tag
// class.
template <class T>
T &tagAs(const HostCall &c)
{
    auto *concrete = dynamic_cast<T *>(&tag(c));
    if (!concrete)
        Script::raise(Script::ErrorKind::TypeMismatch);
    return *concrete;
}

// Keys are the class and the member joined by a dot, so ("ttagid3v2", "urltags") gives
// "ttagid3v2.urltags".
void bindTag(Bindings &b, const char *cls, const char *member, Script::HostFunction f)
{
    b.bind(QLatin1StringView(cls) + u'.' + QLatin1StringView(member), std::move(f));
}

// The genre database a script hands over as "artist=genre;genre" lines.
void genresFromLines(const QStringList &lines, TArtistGenreDatabase &database)
{
    // Every line is passed on, empty ones included. splitLine separates the artist from its
    // genres, and AddArtist stores them.
    for (const QString &line : lines) {
        const auto [artist, genres] = splitLine(line);
        database.AddArtist(artist, genres);
    }
}

// The link database a script hands over as file lines ("artist=:type:address").
void linksFromLines(const QStringList &lines, TArtistLinkDatabase &database)
{
    for (const QString &line : lines) {
        // ParseLine turns each line into an artist, a link type and an address, which AddLink
        // stores; no line is skipped here.
        const TArtistLink link = TArtistLinkDatabase::ParseLine(line);
        database.AddLink(link.Artist, link.LinkType, link.Address);
    }
}

// TDateTime counts days from 1899-12-30; the time of day is the fraction.
QDateTime fromDateTime(double value)
{
    // decodeDate takes the whole days and decodeTime the fraction of the same value, so by
    // TDateTime's count 1.5 is 1899-12-31 at 12:00:00.000. The fields start at zero so each has a
    // value before decoding.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    Script::decodeDate(value, year, month, day);
    Script::decodeTime(value, hour, minute, second, msec);
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

// Builds a fresh genre database from the script's lines on each call. It then calls
// AutoCorrectArtistGenres through the first of ID3v1, ID3v2 or Vorbis that Self is, falling back
// to the base version. Both "ttagbase" and "ttagid3v2" bind this function.
void autoCorrectArtistGenres(HostCall &c)
{
    TTagBase &t = tag(c);
    TArtistGenreDatabase database;
    genresFromLines(stringsArgument(c, 0), database);
    if (auto *v1 = dynamic_cast<TTagID3v1 *>(&t))
        v1->AutoCorrectArtistGenres(database);
    else if (auto *v2 = dynamic_cast<TTagID3v2 *>(&t))
        v2->AutoCorrectArtistGenres(database);
    else if (auto *vorbis = dynamic_cast<TTagVorbis *>(&t))
        vorbis->AutoCorrectArtistGenres(database);
    else
        t.AutoCorrectArtistGenres(database);
}

// The name=value lines of a tag that a script may change: each change goes through `update`,
// which records it in the tag's history and marks it changed.
// `source` is the host list behind the lines: one script object stands for it.
template <class T>
void bindLines(Bindings &b, const char *cls, const char *member, const void *(*source)(const T &),
    QStringList (*read)(const T &), void (*update)(T &, const QString &, const QString &))
{
    bindTag(b, cls, member, [source, read, update](HostCall &c) {
        T *t = &tagAs<T>(c);
        // key, the address of the host list, identifies the list to liveList. t is captured as a
        // raw pointer, and the tag's LifetimeToken goes to liveList beside it.
        const void *key = source(*t);
        c.setResult(liveList(
            c, key, t->LifetimeToken(), [t, read] { return read(*t); },
            [t, update](const QStringList &before, const QStringList &after) {
                // The reader rereads the tag each time. The writer gets the lines before and after
                // a script edit, and applyLineChanges turns the difference into update calls, one
                // per name and value.
                applyLineChanges(
                    before, after, [t, update](const QString &name, const QString &value) { update(*t, name, value); });
            }));
    });
}

// One "description=value" line per frame, in list order: description "mood" with value "calm"
// gives "mood=calm".
QStringList userLines(const ID3v2UserFrameList &frames)
{
    QStringList lines;
    for (const ID3v2UserFrame &frame : frames)
        lines << frame.description + u'=' + frame.value;
    return lines;
}

void bindTagBase(Bindings &b)
{
    const char *base = "ttagbase";
    // The concrete class comes from the lower-case name of the class being constructed, read at
    // call time, so one lambda serves every class it is bound under. Any other name gives a plain
    // TTagBase.
    auto create = [](HostCall &c) {
        const QString &name = c.targetClass()->lowerName;
        std::shared_ptr<TTagBase> made;
        if (name == u"ttagid3v1")
            made = std::make_shared<TTagID3v1>();
        else if (name == u"ttagid3v2")
            made = std::make_shared<TTagID3v2>();
        else if (name == u"ttagvorbis")
            made = std::make_shared<TTagVorbis>();
        else if (name == u"ttagwave")
            made = std::make_shared<TTagWave>();
        else
            made = std::make_shared<TTagBase>();
        // raw is read before the shared_ptr is moved into adoptOwn, since made is empty
        // afterwards.
        TTagBase *raw = made.get();
        c.setResult(adoptOwn(c.targetClass(), raw, raw->Lifetime(), std::move(made)));
    };
    for (const char *cls : {"ttagbase", "ttagid3v1", "ttagid3v2"})
        bindTag(b, cls, "create", create);
    bindTag(b, base, "clear", [](HostCall &c) { tag(c).Clear(); });
    bindTag(b, base, "assign", [](HostCall &c) {
        TTagBase &source = argument<TTagBase>(c, 0);
        TTagBase &target = tag(c);
        // typeid compares the most derived types, so only tags of exactly the same class can be
        // assigned. ID3v1 onto ID3v2, or even TTagBase onto TTagID3v1, is refused with both class
        // names in the message.
        if (typeid(source) != typeid(target))
            throw Exception(QStringLiteral("Cannot assign a %1 to a %2")
                                .arg(c.object(0)->classInfo()->name, c.selfObject()->classInfo()->name));
        target.Assign(source);
    });
    bindTag(b, base, "loadfromfile", [](HostCall &c) { c.setResult(tag(c).LoadFromFile(c.string(0))); });
    bindTag(b, base, "savetofile", [](HostCall &c) { c.setResult(tag(c).SaveToFile(c.string(0))); });
    bindTag(b, base, "loadfromstream", [](HostCall &c) {
        TTagBase &t = tag(c);
        c.setResult(t.LoadFromStream(argument<QIODevice>(c, 0)));
    });
    bindTag(b, base, "savetostream", [](HostCall &c) {
        TTagBase &t = tag(c);
        c.setResult(t.SaveToStream(argument<QIODevice>(c, 0)));
    });
    // Unlike assign, no class check is made here, so any tag may be the source.
    bindTag(b, base, "basecopyfrom", [](HostCall &c) {
        TTagBase &t = tag(c);
        t.BaseCopyFrom(argument<TTagBase>(c, 0));
    });
    bindTag(b, base, "todebuglines", [](HostCall &c) {
        TTagBase &t = tag(c);
        // Argument 0 acts as a var parameter: its lines are read and handed to ToDebugLines, and
        // whatever that leaves is written back to the script's variable.
        QStringList lines = stringsArgument(c, 0);
        t.ToDebugLines(lines);
        setStringsArgument(c, 0, lines);
    });
    bindTag(b, base, "setvaluebyletter", [](HostCall &c) { tag(c).SetValueByLetter(c.string(0), c.string(1)); });
    // The integer becomes a TQuickDataField with no range check here.
    bindTag(b, base, "setvaluebyfield",
        [](HostCall &c) { tag(c).SetValueByField(TQuickDataField(c.integer(0)), c.string(1)); });
    bindTag(b, base, "solvepattern", [](HostCall &c) { c.setResult(tag(c).SolvePattern(c.string(0))); });
    bindTag(b, base, "solvefilename", [](HostCall &c) { tag(c).SolveFilename(c.string(0), c.string(1)); });
    bindTag(b, base, "autocorrectartistgenres", autoCorrectArtistGenres);
    bindTag(b, base, "autocorrectdatesfromalbum", [](HostCall &c) { tag(c).AutoCorrectDatesFromAlbum(); });
    bindTag(b, base, "autocorrectfirstcharup", [](HostCall &c) { tag(c).AutoCorrectFirstCharUp(); });
    bindTag(b, base, "autoremoveunwantedtext", [](HostCall &c) {
        TTagBase &t = tag(c);
        t.AutoRemoveUnwantedText(stringsArgument(c, 0));
    });

    using Text = QString (TTagBase::*)() const;
    using SetText = void (TTagBase::*)(const QString &);
    // Each row binds a getter under its name and a setter under the name plus ":=", such as
    // "artist" and "artist:=".
    const std::tuple<const char *, Text, SetText> texts[] = {{"artist", &TTagBase::GetArtist, &TTagBase::SetArtist},
        {"album", &TTagBase::GetAlbum, &TTagBase::SetAlbum}, {"comment", &TTagBase::GetComment, &TTagBase::SetComment},
        {"genrestring", &TTagBase::GetGenreString, &TTagBase::SetGenreString},
        {"filename", &TTagBase::GetFilename, &TTagBase::SetFilename},
        {"title", &TTagBase::GetTitle, &TTagBase::SetTitle}};
    for (const auto &[name, get, set] : texts) {
        bindTag(b, base, name, [get](HostCall &c) { c.setResult((tag(c).*get)()); });
        // The temporary QByteArray lives until the end of this statement. That is long enough,
        // because bindTag builds its QString key inside the call.
        bindTag(b, base, (QByteArray(name) + ":=").constData(), [set](HostCall &c) { (tag(c).*set)(c.string(0)); });
    }
    using Number = quint32 (TTagBase::*)() const;
    using SetNumber = void (TTagBase::*)(quint32);
    const std::tuple<const char *, Number, SetNumber> numbers[]
        = {{"trackno", &TTagBase::GetTrackNo, &TTagBase::SetTrackNo}, {"year", &TTagBase::GetYear, &TTagBase::SetYear}};
    for (const auto &[name, get, set] : numbers) {
        // Widened to a signed 64-bit integer, so the whole unsigned range reaches the script as it
        // is: 4294967295 stays positive.
        bindTag(b, base, name, [get](HostCall &c) { c.setResult(std::int64_t((tag(c).*get)())); });
        bindTag(b, base, (QByteArray(name) + ":=").constData(),
            [set](HostCall &c) { (tag(c).*set)(quint32(c.integer(0))); });
    }
    bindTag(b, base, "genre", [](HostCall &c) { c.setResult(std::int64_t(tag(c).GetGenre())); });
    // Only the low 8 bits are kept, so 256 becomes 0 and 300 becomes 44.
    bindTag(b, base, "genre:=", [](HostCall &c) { tag(c).SetGenre(quint8(c.integer(0))); });
    bindTag(b, base, "changed", [](HostCall &c) { c.setResult(tag(c).Changed()); });
    bindTag(b, base, "changed:=", [](HostCall &c) { tag(c).SetChanged(c.boolean(0)); });
    bindTag(b, base, "tagexists", [](HostCall &c) { c.setResult(tag(c).TagExists()); });
    bindTag(b, base, "changehistory", [](HostCall &c) {
        TTagBase *t = &tag(c);
        // No writer is given, so edits to this list have no write-back. It is keyed by the
        // history's address, and its reader returns the tag's current history.
        c.setResult(liveList(c, &t->ChangeHistory(), t->LifetimeToken(), [t] { return t->ChangeHistory(); }));
    });
}

void bindID3v1(Bindings &b)
{
    // Goes through tagAs, so it raises TypeMismatch unless Self is an ID3v1 tag, and calls the
    // Clear that TTagID3v1 declares.
    bindTag(b, "ttagid3v1", "clear", [](HostCall &c) { tagAs<TTagID3v1>(c).Clear(); });
    bindTag(b, "ttagid3v1", "getstringvalue",
        [](HostCall &c) { c.setResult(tagAs<TTagID3v1>(c).GetStringValue(TQuickDataField(c.integer(0)))); });
    bindTag(b, "ttagid3v1", "id3v11", [](HostCall &c) { c.setResult(tagAs<TTagID3v1>(c).ID3v11()); });
}

template <class T>
ObjectPtr wrapEntries(const HostCall &c, T &list, TClass cls)
{
    // The list is wrapped with the LifetimeToken of the tag it belongs to, found through
    // list.Tag(), not with a token of its own.
    return wrap(c, &list, classOf(c, cls), list.Tag()->LifetimeToken());
}

void bindID3v2(Bindings &b)
{
    const char *v2 = "ttagid3v2";
    auto id3v2 = [](const HostCall &c) -> TTagID3v2 & { return tagAs<TTagID3v2>(c); };
    bindTag(b, v2, "clear", [id3v2](HostCall &c) { id3v2(c).Clear(); });
    using Update = qsizetype (TTagID3v2::*)(const QString &, const QString &);
    // All four share one signature, and their qsizetype result is returned to the script as a
    // 64-bit integer.
    const std::pair<const char *, Update> updates[]
        = {{"updatestringtag", &TTagID3v2::UpdateStringTag}, {"updateuserstringtag", &TTagID3v2::UpdateUserStringTag},
            {"updateurltag", &TTagID3v2::UpdateURLTag}, {"updateuserurltag", &TTagID3v2::UpdateUserURLTag}};
    for (const auto &[name, update] : updates)
        bindTag(b, v2, name,
            [id3v2, update](HostCall &c) { c.setResult(std::int64_t((id3v2(c).*update)(c.string(0), c.string(1)))); });
    bindTag(b, v2, "addpicturefromfile", [id3v2](HostCall &c) {
        // The first argument keeps only its low 8 bits. The other three are strings in the order
        // AddPictureFromFile takes them.
        id3v2(c).AddPictureFromFile(quint8(c.integer(0)), c.string(1), c.string(2), c.string(3));
    });
    bindTag(b, v2, "autoaddalbumart", [id3v2](HostCall &c) {
        TTagID3v2 &t = id3v2(c);
        t.AutoAddAlbumArt(stringsArgument(c, 0));
    });
    bindTag(b, v2, "autocorrectartistgenres", autoCorrectArtistGenres);
    bindTag(b, v2, "autoaddbandlogo", [id3v2](HostCall &c) { id3v2(c).AutoAddBandLogo(c.string(0)); });
    bindTag(b, v2, "autoaddbandurls", [id3v2](HostCall &c) {
        TTagID3v2 &t = id3v2(c);
        // A fresh link database is filled from the script's lines on every call and dropped when
        // the call returns.
        TArtistLinkDatabase links;
        linksFromLines(stringsArgument(c, 0), links);
        t.AutoAddBandURLs(links);
    });
    bindTag(
        b, v2, "autoaddtaggingtime", [id3v2](HostCall &c) { id3v2(c).AutoAddTaggingTime(fromDateTime(c.real(0))); });
    bindTag(b, v2, "autocorrecturls", [id3v2](HostCall &c) { id3v2(c).AutoCorrectURLs(); });
    bindTag(b, v2, "autochangetagtopreferredversion", [id3v2](HostCall &c) {
        // The version is clamped to 0 through 3 before the conversion, so 7 gives 3 and -2 gives
        // 0.
        id3v2(c).AutoChangeTagToPreferredVersion(TTagID3v2Version(std::clamp<std::int64_t>(c.integer(0), 0, 3)));
    });
    bindTag(b, v2, "autoaddpublisher", [id3v2](HostCall &c) {
        TTagID3v2 &t = id3v2(c);
        t.AutoAddPublisher(stringsArgument(c, 0));
    });
    bindTag(b, v2, "autocorrectoriginalfilename",
        [id3v2](HostCall &c) { id3v2(c).AutoCorrectOriginalFilename(c.string(0)); });
    bindTag(b, v2, "id3v2version", [id3v2](HostCall &c) { c.setResult(std::int64_t(id3v2(c).ID3v2Version())); });
    bindTag(b, v2, "language", [id3v2](HostCall &c) { c.setResult(id3v2(c).Language()); });
    bindTag(b, v2, "language:=", [id3v2](HostCall &c) { id3v2(c).SetLanguage(c.string(0)); });
    // The track members use the base methods through tag(c), so they accept any tag class and skip
    // the ID3v2 type check.
    bindTag(b, v2, "trackstring", [](HostCall &c) { c.setResult(tag(c).GetTrackString()); });
    bindTag(b, v2, "trackstring:=", [](HostCall &c) { tag(c).SetTrackString(c.string(0)); });
    bindTag(b, v2, "trackcount", [](HostCall &c) { c.setResult(std::int64_t(tag(c).GetTrackCount())); });
    bindTag(b, v2, "trackcount:=", [](HostCall &c) { tag(c).SetTrackCount(quint32(c.integer(0))); });
    // The lists are wrapped by address, so scripts act on the tag's own comments, lyrics, pictures
    // and unknown data.
    bindTag(b, v2, "comments",
        [id3v2](HostCall &c) { c.setResult(wrapEntries(c, id3v2(c).Comments(), TClass::TextList)); });
    bindTag(b, v2, "unsynclyrics",
        [id3v2](HostCall &c) { c.setResult(wrapEntries(c, id3v2(c).UnsyncLyrics(), TClass::TextList)); });
    bindTag(b, v2, "pictures",
        [id3v2](HostCall &c) { c.setResult(wrapEntries(c, id3v2(c).Pictures(), TClass::PictureList)); });
    bindTag(b, v2, "unknowndata",
        [id3v2](HostCall &c) { c.setResult(wrapEntries(c, id3v2(c).UnknownData(), TClass::UnknownDataList)); });
    bindTag(b, v2, "todebuglines", [id3v2](HostCall &c) {
        TTagID3v2 &t = id3v2(c);
        // Same write-back as the base todebuglines, but it calls the ToDebugLines of TTagID3v2.
        QStringList lines = stringsArgument(c, 0);
        t.ToDebugLines(lines);
        setStringsArgument(c, 0, lines);
    });

    // String and URL tags are read as the host lists, while the user lists go through userLines.
    // Each edit calls the matching Update method and drops its result.
    bindLines<TTagID3v2>(
        b, v2, "stringtags", [](const TTagID3v2 &t) -> const void * { return &t.StringTags(); },
        [](const TTagID3v2 &t) { return t.StringTags(); },
        [](TTagID3v2 &t, const QString &name, const QString &value) { t.UpdateStringTag(name, value); });
    bindLines<TTagID3v2>(
        b, v2, "urltags", [](const TTagID3v2 &t) -> const void * { return &t.URLTags(); },
        [](const TTagID3v2 &t) { return t.URLTags(); },
        [](TTagID3v2 &t, const QString &name, const QString &value) { t.UpdateURLTag(name, value); });
    bindLines<TTagID3v2>(
        b, v2, "userstringtags", [](const TTagID3v2 &t) -> const void * { return &t.UserStringTags(); },
        [](const TTagID3v2 &t) { return userLines(t.UserStringTags()); },
        [](TTagID3v2 &t, const QString &name, const QString &value) { t.UpdateUserStringTag(name, value); });
    bindLines<TTagID3v2>(
        b, v2, "userurltags", [](const TTagID3v2 &t) -> const void * { return &t.UserURLTags(); },
        [](const TTagID3v2 &t) { return userLines(t.UserURLTags()); },
        [](TTagID3v2 &t, const QString &name, const QString &value) { t.UpdateUserURLTag(name, value); });
}

void bindVorbisAndWave(Bindings &b)
{
    bindTag(b, "ttagvorbis", "updatestringtag",
        [](HostCall &c) { c.setResult(std::int64_t(tagAs<TTagVorbis>(c).UpdateStringTag(c.string(0), c.string(1)))); });
    bindTag(b, "ttagvorbis", "vendor", [](HostCall &c) { c.setResult(tagAs<TTagVorbis>(c).Vendor()); });
    bindLines<TTagVorbis>(
        b, "ttagvorbis", "stringtags", [](const TTagVorbis &t) -> const void * { return &t.StringTags(); },
        [](const TTagVorbis &t) { return t.StringTags(); },
        [](TTagVorbis &t, const QString &name, const QString &value) { t.UpdateStringTag(name, value); });
    bindTag(b, "ttagwave", "setentry", [](HostCall &c) {
        TTagWave &wave = tagAs<TTagWave>(c);
        wave.SetEntry(c.string(0), c.string(1));
    });
    // The key is the address of t.Wave(). Lines are built as name=value from entries 0 to
    // TagCount()-1, so an empty tag gives no lines.
    bindLines<TTagWave>(
        b, "ttagwave", "stringtags", [](const TTagWave &t) -> const void * { return &t.Wave(); },
        [](const TTagWave &t) {
            QStringList lines;
            for (int i = 0; i < t.TagCount(); ++i)
                lines << t.EntryName(i) + u'=' + t.EntryValue(i);
            return lines;
        },
        [](TTagWave &t, const QString &name, const QString &value) { t.SetEntry(name, value); });
    // The track string is bound for both classes with the base methods, so either class reaches
    // them.
    for (const char *cls : {"ttagvorbis", "ttagwave"}) {
        bindTag(b, cls, "trackstring", [](HostCall &c) { c.setResult(tag(c).GetTrackString()); });
        bindTag(b, cls, "trackstring:=", [](HostCall &c) { tag(c).SetTrackString(c.string(0)); });
    }
}

} // namespace

// Base members are bound first, then the members of each concrete class.
void bindTags(Bindings &b)
{
    bindTagBase(b);
    bindID3v1(b);
    bindID3v2(b);
    bindVorbisAndWave(b);
}

} // namespace TagScript

// The declaration texts scripts compile against, in the order the compiler needs them.
#include "TagBinding.h"

namespace TagScript {

namespace {

using Script::PropertyAccess;
// Short aliases so each property line names its access mode without the enum prefix.
constexpr PropertyAccess Read = PropertyAccess::Read;
constexpr PropertyAccess ReadWrite = PropertyAccess::ReadWrite;

// Converts a UTF-8 C string to QString; every declaration text in this file passes through it.
QString text(const char *declaration)
{
    return QString::fromUtf8(declaration);
}

// The members every collection of the tag library has: `itemClass` is the item's class.
void collectionItems(Script::Declarations::ClassDeclaration &cls, const char *itemClass)
{
    // Makes Items the class's default property, so a script can index the collection directly, as
    // Files[0] for Files.Items[0]; for pictures the spliced text becomes "Items[Index : Integer] :
    // TID3v2Picture".
    cls.property(QStringLiteral("Items[Index : Integer] : %1").arg(QLatin1StringView(itemClass)), ReadWrite)
        .defaultProperty(QStringLiteral("Items"));
}

// Declares the three ID3v2 entry kinds (pictures, texts, unknown data), each as an item class
// followed by its list class; the list name is forward-declared before the item, and each list
// gets its Items property only after all of its methods.
void declareEntries(Script::Declarations &d)
{
    // TTagID3v2 is fully declared only in declareTags, which runs after this function, yet the
    // picture list's constructor takes one as a parameter; the forward declaration lets that text
    // compile.
    d.addForwardClass(text("TTagID3v2"));
    // As with the text and unknown-data lists below, the list name is made known before its item
    // class is declared.
    d.addForwardClass(text("TID3v2PictureList"));
    // PictureData and Data are byte strings, one character per byte (the description's Pointer
    // would let a script hand the writer any address).
    d.addClass(text("TID3v2Picture"), text("TCollectionItem"))
        .property(text("PictureData : AnsiString"), ReadWrite)
        .property(text("PictureDataSize : Cardinal"), Read)
        .property(text("Description : WideString"), ReadWrite)
        .property(text("PictureType : byte"), ReadWrite)
        .property(text("MimeType : WideString"), ReadWrite)
        .method(text("Procedure ClearPicture"))
        .method(text("Procedure LoadFromID3v2Stream( Stream : TStream; Size : Cardinal; Version : Byte)"))
        .method(text("Procedure SaveToID3v2Stream( Stream : TStream; Version : Byte)"))
        .method(text("Procedure LoadFromFile( Filename : WideString)"))
        .method(text("Procedure ToStream( Stream : TStream)"));
    // The builder is kept in a variable because collectionItems must add the Items property after
    // the method chain ends.
    auto pictures = d.addClass(text("TID3v2PictureList"), text("TCollection"));
    // The picture list is created for one owning ID3v2 tag, the only constructor in this function
    // that takes a tag.
    pictures.method(text("Constructor Create( ATagID3v2 : TTagID3v2)"))
        .method(text("Procedure Clear"))
        .method(text("Function Add : TID3v2Picture"))
        .method(text("Function FindPictureTypeAndDescription( APictureType : byte; ADescription : WideString) : "
                     "TID3v2Picture"))
        .method(text("Function FindDescription( ADescription : WideString) : TID3v2Picture"))
        .method(text("Function FindPictureType( APictureType : byte) : TID3v2Picture"))
        .method(text("Function FindMimeType( AMimeType : WideString) : TID3v2Picture"))
        .method(text("Procedure SortDescription"))
        .method(text("Procedure SortPictureType"))
        .method(text("Procedure SortMimeType"));
    // The item class named here must match the class declared above, or Items would return the
    // wrong type.
    collectionItems(pictures, "TID3v2Picture");

    // Forward name for the list type of TTagID3v2's Comments and UnsyncLyrics properties, declared
    // later in declareTags.
    d.addForwardClass(text("TID3v2TextList"));
    // Text entries expose ContentDescriptor, Language and Text for writing; TextCRLF can only be
    // read.
    d.addClass(text("TID3v2Text"), text("TCollectionItem"))
        .method(text("Procedure LoadFromID3v2Stream( Stream : TStream; Size : Cardinal; Version : Byte)"))
        .method(text("Procedure SaveToID3v2Stream( Stream : TStream; Version : Byte)"))
        .property(text("ContentDescriptor : WideString"), ReadWrite)
        .property(text("Language : TString3"), ReadWrite)
        .property(text("Text : WideString"), ReadWrite)
        .property(text("TextCRLF : WideString"), Read);
    // One list class serves both Comments and UnsyncLyrics; each list is tied to a frame field
    // passed to its constructor.
    auto texts = d.addClass(text("TID3v2TextList"), text("TCollection"));
    // The Char4 field given at creation comes back to scripts as the read-only TagField declared
    // at the end of this chain.
    texts.method(text("Constructor Create( ATagField : Char4)"))
        .method(text("Function Add : TID3v2Text"))
        .method(text("Function FindContentDescriptor( AContentDescriptor : WideString) : TID3v2Text"))
        .method(text("Function FindLanguage( ALanguage : TString3) : TID3v2Text"))
        .method(text("Function FindLyrics( ALyrics : WideString) : TID3v2Text"))
        .method(text("Procedure SortContentDescriptor"))
        .method(text("Procedure SortLanguage"))
        .method(text("Procedure SortLyrics"))
        .property(text("TagField : Char4"), Read);
    // Items of this list return TID3v2Text.
    collectionItems(texts, "TID3v2Text");

    // Forward name for the type of TTagID3v2's UnknownData property.
    d.addForwardClass(text("TID3v2UnknownDataList"));
    // Data is a byte string in the same one-character-per-byte form as PictureData, with its
    // length readable as DataSize.
    d.addClass(text("TID3v2UnknownData"), text("TCollectionItem"))
        .property(text("Data : AnsiString"), ReadWrite)
        .property(text("DataSize : Cardinal"), Read)
        .method(text("Procedure ClearData"))
        .method(text("Procedure LoadFromID3v2Stream( Stream : TStream; Size : Cardinal; Version : Byte)"))
        .method(text("Procedure SaveToID3v2Stream( Stream : TStream; Version : Byte)"));
    // The unknown-data list is the only one of the three whose constructor takes no argument.
    auto unknown = d.addClass(text("TID3v2UnknownDataList"), text("TCollection"));
    // Entries can be found by a Char4 tag name, by their data or by data size.
    unknown.method(text("Constructor Create"))
        .method(text("Function Add : TID3v2UnknownData"))
        .method(text("Function FindTagName( ATagName : Char4) : TID3v2UnknownData"))
        .method(text("Function FindData( AData : AnsiString) : TID3v2UnknownData"))
        .method(text("Function FindDataSize( ADataSize : Cardinal) : TID3v2UnknownData"));
    // Items of this list return TID3v2UnknownData.
    collectionItems(unknown, "TID3v2UnknownData");
}

// The members TTagBase gives every tag, and the common properties.
void declareTags(Script::Declarations &d)
{
    // TTagBase derives from TPersistent, not TCollectionItem, and all four tag classes below
    // derive from it, so its methods and properties are available on each of them.
    d.addClass(text("TTagBase"), text("TPersistent"))
        .method(text("Constructor Create"))
        .method(text("Procedure Clear"))
        .method(text("Function LoadFromFile( const AFilename : WideString) : boolean"))
        .method(text("Function SaveToFile( const AFilename : WideString) : boolean"))
        .method(text("Function LoadFromStream( Stream : TStream) : boolean"))
        .method(text("Function SaveToStream( Stream : TStream) : boolean"))
        .method(text("Procedure BaseCopyFrom( Source : TTagBase)"))
        .method(text("Procedure ToDebugLines( Lines : TStrings)"))
        .method(text("Procedure SetValueByLetter( Letter : WideString; Value : WideString)"))
        .method(text("Procedure SetValueByField( Field : TQuickDataField; Value : WideString)"))
        .method(text("Function SolvePattern( const Pattern : WideString) : WideString"))
        .method(text("Procedure SolveFilename( const Filename, Pattern : WideString)"))
        .method(text("Procedure AutoCorrectArtistGenres( Genres : TTntStringList)"))
        .method(text("Procedure AutoCorrectDatesFromAlbum"))
        .method(text("Procedure AutoCorrectFirstCharUp"))
        .method(text("Procedure AutoRemoveUnwantedText( UnwantedText : TTntStringList)"))
        .property(text("Artist : WideString"), ReadWrite)
        .property(text("Album : WideString"), ReadWrite)
        .property(text("Changed : boolean"), ReadWrite)
        .property(text("ChangeHistory : TTntStringList"), Read)
        .property(text("Comment : WideString"), ReadWrite)
        .property(text("Genre : byte"), ReadWrite)
        .property(text("GenreString : WideString"), ReadWrite)
        .property(text("Filename : WideString"), ReadWrite)
        .property(text("TagExists : boolean"), Read)
        .property(text("Title : WideString"), ReadWrite)
        .property(text("TrackNo : DWord"), ReadWrite)
        .property(text("Year : DWord"), ReadWrite);
    // ID3v1 redeclares Create and Clear and adds only GetStringValue, which reads a field by
    // TQuickDataField, and the read-only ID3v11 flag.
    d.addClass(text("TTagID3v1"), text("TTagBase"))
        .method(text("Constructor Create"))
        .method(text("Procedure Clear"))
        .method(text("Function GetStringValue( Field : TQuickDataField) : WideString"))
        .property(text("ID3v11 : boolean"), Read);
    // TTagID3v2 redeclares Create, Clear, ToDebugLines and AutoCorrectArtistGenres and adds the
    // frame lists; Comments, Pictures, UnsyncLyrics and UnknownData use the classes from
    // declareEntries, which must therefore run first, and ID3v2Version uses TTagID3v2Version
    // declared earlier in declareTagLibrary.
    d.addClass(text("TTagID3v2"), text("TTagBase"))
        .method(text("Constructor Create"))
        .method(text("Procedure Clear"))
        .method(text("Procedure ToDebugLines( Lines : TStrings)"))
        .method(text("Function UpdateStringTag( Tag, Value : WideString) : integer"))
        .method(text("Function UpdateUserStringTag( Tag, Value : WideString) : integer"))
        .method(text("Function UpdateURLTag( Tag, Value : WideString) : integer"))
        .method(text("Function UpdateUserURLTag( Tag, Value : WideString) : integer"))
        .method(text("Procedure AddPictureFromFile( const PicType : byte; const MimeType : string; const Description, "
                     "Filename : WideString)"))
        .method(text("Procedure AutoAddAlbumArt( BracketText : TTntStringList)"))
        .method(text("Procedure AutoCorrectArtistGenres( Genres : TTntStringList)"))
        .method(text("Procedure AutoAddBandLogo( LogoLocation : WideString)"))
        .method(text("Procedure AutoAddBandURLs( CustomURLs : TTntStringList)"))
        .method(text("Procedure AutoAddTaggingTime( When : TDateTime)"))
        .method(text("Procedure AutoCorrectURLs"))
        .method(text("Procedure AutoChangeTagToPreferredVersion( AVersion : TTagID3v2Version)"))
        .method(text("Procedure AutoAddPublisher( PublishersByArtist : TTntStringList)"))
        .method(text("Procedure AutoCorrectOriginalFilename( AFilename : WideString)"))
        .property(text("ID3v2Version : TTagID3v2Version"), Read)
        .property(text("Language : WideString"), ReadWrite)
        .property(text("Comments : TID3v2TextList"), Read)
        .property(text("Pictures : TID3v2PictureList"), Read)
        .property(text("StringTags : TTntStringList"), Read)
        .property(text("UnsyncLyrics : TID3v2TextList"), Read)
        .property(text("URLTags : TTntStringList"), Read)
        .property(text("UserStringTags : TTntStringList"), Read)
        .property(text("UserURLTags : TTntStringList"), Read)
        .property(text("UnknownData : TID3v2UnknownDataList"), Read)
        .property(text("TrackString : WideString"), ReadWrite)
        .property(text("TrackCount : DWord"), ReadWrite);
    // Beyond the ID3 tags: the Vorbis comments and the WAV INFO entries, as name=value lines
    // whose changes reach the tag.
    d.addClass(text("TTagVorbis"), text("TTagBase"))
        .method(text("Function UpdateStringTag( Tag, Value : WideString) : integer"))
        .property(text("StringTags : TTntStringList"), Read)
        .property(text("Vendor : WideString"), Read)
        .property(text("TrackString : WideString"), ReadWrite);
    // Wave entries are set one at a time through SetEntry rather than through an UpdateStringTag
    // method like the Vorbis tag's.
    d.addClass(text("TTagWave"), text("TTagBase"))
        .method(text("Procedure SetEntry( Name, Value : WideString)"))
        .property(text("StringTags : TTntStringList"), Read)
        .property(text("TrackString : WideString"), ReadWrite);
}

// Declares the per-file class and then its list, in the same item-before-list order as
// declareEntries.
void declareFiles(Script::Declarations &d)
{
    // The list name is made known before TTaggedFile, as in declareEntries.
    d.addForwardClass(text("TTaggedFileList"));
    // The four tag properties (TagID3v1, TagID3v2, TagVorbis, TagWave) need their classes from
    // declareTags, so declareTags must run before this function.
    d.addClass(text("TTaggedFile"), text("TCollectionItem"))
        .method(text("Procedure Clear"))
        .method(text("Procedure LoadFromFile( AFilename : WideString)"))
        .method(text("Procedure SaveChanges"))
        .method(text("Function CleanFilepath( Path : WideString) : WideString"))
        .method(text("Function CleanFilename( Filename : WideString) : WideString"))
        .method(text("Procedure AutoCorrect"))
        .method(text("Procedure AutoAddAlbumArt"))
        .method(text("Procedure AutoAddBandLogo"))
        .method(text("Procedure AutoAddBandURLs"))
        .method(text("Procedure AutoAddMissingTag"))
        .method(text("Procedure AutoAddTaggingTime"))
        .method(text("Procedure AutoAddPublisher"))
        .method(text("Procedure AutoCorrectFilenameByTag"))
        .method(text("Procedure AutoCorrectOriginalFilename"))
        .method(text("Procedure AutoCorrectArtistGenres"))
        .method(text("Procedure AutoCorrectURLs"))
        .method(text("Procedure AutoCorrectDatesFromAlbum"))
        .method(text("Procedure AutoCorrectFirstCharUp"))
        .method(text("Procedure AutoRemoveUnwantedText"))
        .method(text("Procedure AutoChangeTagToPreferredVersion"))
        .method(text("Procedure ParseForUnknownData"))
        .property(text("RemoveInvalidFilenameChars : boolean"), ReadWrite)
        .property(text("TagOrFileChanged : boolean"), Read)
        .property(text("TarOrFileError : boolean"), Read)
        .property(text("Filename : WideString"), ReadWrite)
        .property(text("FilenameOnly : WideString"), ReadWrite)
        .property(text("FilePath : WideString"), Read)
        .property(text("FilePathRelative : WideString"), Read)
        .property(text("TagID3v1 : TTagID3v1"), Read)
        .property(text("TagID3v2 : TTagID3v2"), Read)
        .property(text("TagVorbis : TTagVorbis"), Read)
        .property(text("TagWave : TTagWave"), Read)
        .property(text("TagsAvailable : string"), Read);

    // List methods need no access mode, so they are given as a plain array of texts and added in
    // array order.
    auto list = d.addClass(text("TTaggedFileList"), text("TCollection"));
    // RootKey takes the HKEY type; the HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE values a script
    // passes there are added by TScriptHost, not here.
    for (const char *declaration : {"Constructor Create", "Function Add : TTaggedFile",
             "Function FindFilename( AFilename : WideString) : TTaggedFile",
             "Function FindFilenameOnly( AFilename : WideString) : TTaggedFile",
             "Function FindTagID3v1( ATagID3v1 : TTagID3v1) : TTaggedFile",
             "Function FindTagID3v2( ATagID3v2 : TTagID3v2) : TTaggedFile",
             "Procedure LoadFromFilemask( AMask : WideString)", "Procedure LoadFromPath( APath : WideString)",
             "Procedure LoadAutoCorrectSettingsFromRegistry( RootKey : HKEY; Path : string)",
             "Procedure SaveAutoCorrectSettingsToRegistry( RootKey : HKEY; Path : string)",
             "Procedure SaveArtistURLList", "Procedure SaveArtistGenreList", "Procedure AutoCorrect",
             "Procedure SaveChanges", "Procedure SortFilename", "Procedure SortFilenameOnly",
             "Procedure SortFilepathRelative", "Procedure SortID3v1Album", "Procedure SortID3v1Artist",
             "Procedure SortID3v1Title", "Procedure SortID3v1TrackNo", "Procedure SortID3v1Year",
             "Procedure SortID3v2Album", "Procedure SortID3v2Artist", "Procedure SortID3v2Title",
             "Procedure SortID3v2TrackNo", "Procedure SortID3v2Year",
             "Function CountID3v1Field2( const Field : TQuickDataField; const Value : WideString; const SelectedOnly : "
             "boolean) : integer;",
             "Procedure GetID3v1FieldValues( const Field : TQuickDataField; Value : TTntStrings; const SelectedOnly : "
             "boolean)",
             "Procedure SetID3v1Field( const Field : TQuickDataField; const Value : WideString; const SelectedOnly : "
             "boolean)",
             "Procedure GetID3v2Fields2( const Category : TQuickDataCategory; Values : TTntStringList; const "
             "FirstSelected : integer; const SelectedOnly : boolean);",
             "Procedure GetID3v2Pictures2( const Category : TQuickDataCategory; Values : TID3v2PictureList; const "
             "FirstSelected : integer; const SelectedOnly : boolean);",
             "Procedure RemoveEmptyFolders"})
        list.method(text(declaration));
    // Items of the file list return TTaggedFile and are declared after all list methods.
    collectionItems(list, "TTaggedFile");
    // List properties differ in access, so they are given as declaration and access pairs;
    // BasePath and the five TTntStringList settings are Read, and every other entry is ReadWrite.
    const struct
    {
        // One property declaration text, in the same form the property calls above take.
        const char *declaration;
        // Whether scripts may only read the property or also write it.
        PropertyAccess access;
    } properties[]
        = {{"BasePath : string", Read}, {"TagCompleteInfoPath : string", ReadWrite}, {"Recursive : boolean", ReadWrite},
            {"AutoAddMissingTag : boolean", ReadWrite}, {"AutoNewID3v2Tag : TTagID3v2Version", ReadWrite},
            {"AutoCorrectFilenameByTag : boolean", ReadWrite}, {"AutoFilename : WideString", ReadWrite},
            {"AutoAddBandURLs : boolean", ReadWrite}, {"AutoAddBandURLList : TTntStringList", Read},
            {"AutoAddPublishers : boolean", ReadWrite}, {"AutoAddPublishersByArtist : TTntStringList", Read},
            {"AutoAddAlbumArt : boolean", ReadWrite}, {"AutoAddAlbumArtBrackets : TTntStringList", Read},
            {"AutoAddBandLogo : boolean", ReadWrite}, {"AutoAddBandLogoPath : WideString", ReadWrite},
            {"AutoAddTrackCount : boolean", ReadWrite}, {"AutoAddTaggingTime : boolean", ReadWrite},
            {"AutoUppercaseFirstChar : boolean", ReadWrite}, {"AutoCorrectArtistGenres : boolean", ReadWrite},
            {"AutoCorrectArtistGenreList : TTntStringList", Read}, {"AutoCorrectDatesFromAlbum : boolean", ReadWrite},
            {"AutoCorrectURLs : boolean", ReadWrite}, {"AutoChangeTagToPreferredVersion : boolean", ReadWrite},
            {"AutoRemoveStrings : boolean", ReadWrite}, {"AutoRemoveStringList : TTntStringList", Read}};
    // Properties are added in array order, after the Items property.
    for (const auto &property : properties)
        list.property(text(property.declaration), property.access);
}

} // namespace

// Order matters because each group refers only to names declared before it: TTagID3v2Version
// precedes declareTags, which uses it for ID3v2Version, TQuickDataField precedes TTagBase's
// SetValueByField, TQuickDataCategory precedes the list's GetID3v2Fields2, and the free functions
// come last.
void declareTagLibrary(Script::Declarations &d)
{
    // Categories passed as Category to the file list's GetID3v2Fields2 and GetID3v2Pictures2.
    d.addType(text("TQuickDataCategory"),
        text("( qdcBase1, qdcStrings2, qdcURLs2, qdcUserStrings2, qdcUserURLs2, qdcImages, qdcUnsyncLyrics, "
             "qdcHistory2, qdcComments2 )"));
    // Fields passed to SetValueByField, GetStringValue and the file list's ID3v1 field methods
    // such as SetID3v1Field.
    d.addType(
        text("TQuickDataField"), text("( qdfArtist, qdfTitle, qdfAlbum, qdfTrackNo, qdfYear, qdfGenre, qdfComment )"));
    // A procedural type: a callback given three strings and a var boolean that the callee sets.
    d.addType(
        text("TOnUnknownValueDetected"), text("Procedure ( AField, AValue, AInfo : string; var AStore : boolean)"));
    // Integer version constants whose values match the last digit of each name: 2, 3 and 4.
    d.addIntConstant(text("ID3V2_TAG_VERSION_2_2"), 2);
    d.addIntConstant(text("ID3V2_TAG_VERSION_2_3"), 3);
    d.addIntConstant(text("ID3V2_TAG_VERSION_2_4"), 4);
    // File name constants, available to scripts as string values.
    d.addStringConstant(text("SBandURLFilename"), text("BandURLs.txt"));
    d.addStringConstant(text("SBandGenreFilename"), text("BandGenres.txt"));
    // Declared here, before declareTags and declareFiles use it for ID3v2Version,
    // AutoChangeTagToPreferredVersion and AutoNewID3v2Tag; id3v2Unknown is its first value.
    d.addType(text("TTagID3v2Version"), text("( id3v2Unknown, id3v22, id3v23, id3v24 )"));
    // Runs after the enumerations and constants and before declareTags, whose TTagID3v2 properties
    // need the entry list classes.
    declareEntries(d);
    // Progress callback type taking a current count, a maximum and the file name.
    d.addType(text("TOnTagLoadProgress"), text("Procedure ( Current, Max : integer; Filename : WideString)"));
    // Encoding enumeration with two values, declared before the tag classes.
    d.addType(text("TTagEncoding"), text("( teWestern, teUTF8 )"));
    // Runs after declareEntries because TTagID3v2 uses its list classes, and before declareFiles
    // because TTaggedFile's tag properties use these classes.
    declareTags(d);
    // Selection callback type: given a file index, the callee sets Selected through the var
    // parameter.
    d.addType(text("TOnTaggedFileSelect"), text("Procedure ( const Index : integer; var Selected : boolean)"));
    declareFiles(d);
    // Free functions come last; bindFunctions binds each of them under its lowercased name, so a
    // routine added here needs a matching bind there.
    for (const char *declaration :
        {"Function SyncSafeIntToInt2( c : Cardinal; swap : boolean) : Cardinal;",
            "Function SyncSafeIntToInt3( c : Cardinal) : Cardinal;",
            "Function IntToSyncSafeInt2( c : Cardinal; swap : boolean) : Cardinal;",
            "Function IntToSyncSafeInt3( c : Cardinal) : Cardinal;",
            "Function ID3v2StringDescription( Tag : WideString) : WideString",
            "Function ID3v2URLDescription( Tag : WideString) : WideString",
            "Function ID3v2ImageType( AType : byte) : WideString", "Function ID3v2TagIsString( Tag : string) : boolean",
            "Function ID3v2TagIsUserString( Tag : string) : boolean",
            "Function ID3v2TagIsUrlString( Tag : string) : boolean",
            "Function ID3v2TagIsUserUrlString( Tag : string) : boolean",
            "Function ID3v2TagIsPicture( Tag : string) : boolean"})
        d.addRoutine(text(declaration));
}

} // namespace TagScript

/*
 * Tests RegistryHive, an in-memory set of keys and typed values read from and written as the
 * registry editor's export text. Also tests RegistryHiveFile, which loads a hive from disk and
 * rewrites it through update(). Parsing is checked against exported text holding each value kind.
 * Serialising is checked by a round trip that must reproduce its own bytes. Rejection is checked
 * with malformed inputs that must leave the hive empty. The file tests cover setting a damaged
 * file aside, a write cut short by a file-size limit in a forked child, and a hive opened
 * read-only.
 */
#include "platform/RegistryHive.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Key under which most tests store values. Key lookups ignore case, so other spellings reach it
// too.
const QString Key = QStringLiteral("HKEY_CURRENT_USER\\Software\\Orlenta");

// Encodes text as UTF-16 little endian after its byte-order mark, the form the editor exports.
// Each code unit is written low byte first, so a character outside the BMP goes out as its two
// surrogates.
QByteArray utf16WithBom(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

TEST(RegistryHiveTest, ReadsWhatTheRegistryEditorExports)
{
    // Covers each construct of the format: CRLF line ends, a comment line, the default value @,
    // escaped quotes and backslashes, a hex(7) list continued onto the next line, and a deletion
    // written as =-.
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n"
                                        "\r\n"
                                        "; exported by hand\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\Orlenta]\r\n"
                                        "@=\"default\"\r\n"
                                        "\"Folder\"=\"C:\\\\Music \\\"Live\\\"\"\r\n"
                                        "\"ParseRecursive\"=dword:00000001\r\n"
                                        "\"Expand\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n"
                                        "\"Multi\"=hex(7):61,00,00,00,62,00,\\\r\n"
                                        "  00,00,00,00\r\n"
                                        "\"Blob\"=hex:01,02,ff\r\n"
                                        "\"Gone\"=\"x\"\r\n"
                                        "\"Gone\"=-\r\n"
                                        "\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\Orlenta\\View]\r\n"
                                        "\"Player\"=dword:0\r\n");
    RegistryHive hive;
    QString error;
    // parse fills error with the reason it failed, which is printed if the assertion fails.
    ASSERT_TRUE(hive.parse(utf16WithBom(text), &error)) << error.toStdString();

    EXPECT_EQ(hive.value(Key, QString())->toString(), QStringLiteral("default"));
    EXPECT_EQ(hive.value(Key, QStringLiteral("folder"))->toString(), QStringLiteral("C:\\Music \"Live\""));
    EXPECT_EQ(hive.value(Key, QStringLiteral("ParseRecursive"))->toDword(), 1u);
    const RegistryValue *expand = hive.value(Key, QStringLiteral("Expand"));
    EXPECT_EQ(expand->type, quint32(REG_EXPAND_SZ));
    // hex(2) keeps its type REG_EXPAND_SZ but still reads as a string. toString drops the
    // terminating zero at the end of the UTF-16 bytes.
    EXPECT_EQ(expand->toString(), QStringLiteral("%TEMP%"));
    // hex(7) holds zero-terminated strings ended by an empty one, which toMultiString splits. The
    // backslash at the line end joined the following line into the same value.
    EXPECT_EQ(hive.value(Key, QStringLiteral("Multi"))->toMultiString(), QStringList({"a", "b"}));
    EXPECT_EQ(hive.value(Key, QStringLiteral("Blob"))->data, QByteArray("\x01\x02\xff"));
    // The later =- removes the value set just above it, so the lookup gives null.
    EXPECT_EQ(hive.value(Key, QStringLiteral("Gone")), nullptr);
    // Parents of listed keys exist; key names ignore case.
    EXPECT_TRUE(hive.keyExists(QStringLiteral("hkey_current_user\\SOFTWARE")));
    // Only the direct child is listed, not deeper keys.
    EXPECT_EQ(hive.subKeyNames(Key), QStringList({"View"}));
}

TEST(RegistryHiveTest, WritesEveryKindSoThatItReadsBackUnchanged)
{
    RegistryHive hive;
    // Backslashes and quotes must be escaped in the quoted form, and ü is written as the UTF-8
    // bytes C3 BC.
    hive.setValue(Key, QStringLiteral("Plain"), RegistryValue::fromString(QStringLiteral("a\\b \"c\" ü")));
    hive.setValue(Key, QStringLiteral("Lines"), RegistryValue::fromString(QStringLiteral("one\r\ntwo")));
    hive.setValue(Key, QStringLiteral("Number"), RegistryValue::fromDword(0xFFFFFFFF));
    hive.setValue(Key, QStringLiteral("Multi"), RegistryValue::fromMultiString({"x", "y", "z"}));
    // 200 binary bytes make a hex list far longer than 80 characters, so the writer must wrap it,
    // which the loop below checks.
    hive.setValue(Key, QStringLiteral("Long"), RegistryValue {REG_BINARY, QByteArray(200, '\x5a')});
    // A REG_QWORD in a subkey, looked up again below with both names in lower case.
    hive.setValue(Key + QStringLiteral("\\Sub"), QStringLiteral("Q"), RegistryValue {REG_QWORD, QByteArray(8, '\1')});

    const QByteArray text = hive.serialize();
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\n"));
    EXPECT_TRUE(text.contains("\"Plain\"=\"a\\\\b \\\"c\\\" \xC3\xBC\"\n"));
    EXPECT_TRUE(text.contains("\"Number\"=dword:ffffffff\n"));
    // A line break cannot stand in the quoted form.
    EXPECT_TRUE(text.contains("\"Lines\"=hex(1):6f,00,6e,00"));
    for (const QByteArray &line : text.split('\n'))
        EXPECT_LE(line.size(), 80) << line.constData();

    RegistryHive again;
    QString error;
    ASSERT_TRUE(again.parse(text, &error)) << error.toStdString();
    // Serialising what was parsed must give the very same bytes, so the output does not depend on
    // how the hive was built.
    EXPECT_EQ(again.serialize(), text);
    EXPECT_EQ(again.value(Key, QStringLiteral("Lines"))->toString(), QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(again.value(Key + QStringLiteral("\\sub"), QStringLiteral("q"))->type, quint32(REG_QWORD));
}

TEST(RegistryHiveTest, RejectsTextThatIsNotAHive)
{
    // Each entry breaks one rule: no header; a value before any key; an unclosed bracket; a key
    // without a root; an unterminated string; a dword of nine hex digits; a bad hex byte; a
    // continuation at the end of the text; an unquoted name; and non-text bytes.
    const char *const broken[] = {
        "just some text\n",
        "Windows Registry Editor Version 5.00\n\"Value\"=\"outside a key\"\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n",
        "Windows Registry Editor Version 5.00\n[Software\\A]\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"V\"=\"unterminated\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"V\"=dword:123456789\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"V\"=hex:1,zz\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"V\"=hex:01,\\\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\nV=1\n",
        "\x7f\x45\x4c\x46\x02\x01\x01\x00",
    };
    for (const char *text : broken) {
        RegistryHive hive;
        // A value set beforehand shows that a failed parse empties the hive rather than keeping
        // what it held.
        hive.setValue(Key, QStringLiteral("Old"), RegistryValue::fromDword(1));
        EXPECT_FALSE(hive.parse(QByteArray(text))) << text;
        EXPECT_TRUE(hive.isEmpty()) << text;
    }
}

TEST(RegistryHiveTest, DeletingAKeyTakesItsSubKeysOnly)
{
    RegistryHive hive;
    hive.createKey(QStringLiteral("HKEY_CURRENT_USER\\A\\B\\C"));
    // Siblings whose names start with A must survive deleting A, so deletion matches whole path
    // segments, not a text prefix.
    hive.createKey(QStringLiteral("HKEY_CURRENT_USER\\A B"));
    hive.createKey(QStringLiteral("HKEY_CURRENT_USER\\AB"));
    EXPECT_EQ(hive.subKeyNames(QStringLiteral("HKEY_CURRENT_USER")), QStringList({"A", "A B", "AB"}));
    // The path given to deleteKey ignores case as well.
    EXPECT_TRUE(hive.deleteKey(QStringLiteral("hkey_current_user\\a")));
    EXPECT_FALSE(hive.keyExists(QStringLiteral("HKEY_CURRENT_USER\\A\\B\\C")));
    EXPECT_TRUE(hive.keyExists(QStringLiteral("HKEY_CURRENT_USER\\A B")));
    EXPECT_TRUE(hive.keyExists(QStringLiteral("HKEY_CURRENT_USER\\AB")));
}

TEST(RegistryHiveFileTest, KeepsAnUnreadableFileAsideBeforeRewritingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orlenta/registry.reg"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Orlenta"))));
    const QByteArray damaged = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"V\"=garbage\n";
    TestSupport::writeFile(path, damaged);

    // true lets the file be written; the read-only case below passes false.
    RegistryHiveFile file(path, true);
    RegistryHive hive;
    // load fails on the damaged text and leaves the hive empty instead of partly filled.
    EXPECT_FALSE(file.load(hive));
    EXPECT_TRUE(hive.isEmpty());

    // The first update after a failed load moves the unreadable file aside, under a name starting
    // registry.reg.unreadable-, before writing the new hive. Exactly one such copy is expected,
    // holding the damaged bytes unchanged.
    ASSERT_TRUE(
        file.update([](RegistryHive &h) { h.setValue(Key, QStringLiteral("N"), RegistryValue::fromDword(5)); }));
    const QStringList backups
        = QDir(dir.filePath(QStringLiteral("Orlenta"))).entryList({QStringLiteral("registry.reg.unreadable-*")});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(TestSupport::readFile(dir.filePath(QStringLiteral("Orlenta/") + backups.first())), damaged);
    ASSERT_TRUE(file.load(hive));
    EXPECT_EQ(hive.value(Key, QStringLiteral("N"))->toDword(), 5u);
}

TEST(RegistryHiveFileTest, WriteCutShortByAFileSizeLimitFailsAndKeepsTheOldHive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registry.reg"));
    RegistryHiveFile file(path, true);
    ASSERT_TRUE(
        file.update([](RegistryHive &h) { h.setValue(Key, QStringLiteral("N"), RegistryValue::fromDword(1)); }));
    const QByteArray old = TestSupport::readFile(path);

    // The limit holds for root too; it is set in a child so that this program keeps writing.
    const pid_t pid = ::fork();
    // In the child SIGXFSZ is ignored, so going past the limit makes the write fail instead of
    // killing the process. The 1024-byte soft limit is below what the 4000-character value needs.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child reports update's result through its exit status, because gtest expectations
        // made in the child would not reach the parent.
        const bool written = file.update([](RegistryHive &h) {
            h.setValue(Key, QStringLiteral("Long"), RegistryValue::fromString(QString(4000, u'x')));
        });
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 1 means update returned false, as it must when the file could not be written
    // whole.
    EXPECT_EQ(WEXITSTATUS(status), 1) << "update() reported success";
    EXPECT_EQ(TestSupport::readFile(path), old);
    // Only the hive and its lock file may remain, so any partly written file has to be removed on
    // failure.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList {QStringLiteral("registry.reg"), QStringLiteral("registry.reg.lock")}));
}

TEST(RegistryHiveFileTest, ReadOnlyHiveIsNeverWritten)
{
    QTemporaryDir dir;
    RegistryHiveFile file(dir.filePath(QStringLiteral("registry.reg")), false);
    // On a file opened with false, update fails and no file is created.
    EXPECT_FALSE(file.update([](RegistryHive &h) { h.createKey(Key); }));
    EXPECT_FALSE(QFile::exists(file.path()));
}

} // namespace

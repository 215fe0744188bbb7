// The main() of every test program. Before any test runs it points HOME and the XDG folders at a
// fresh folder of its own, so no test can read or change the real home folder, and it tells the
// tests where the corpus, the fixtures and orlenta-cli are.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void setDefault(const char *name, const QByteArray &value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

} // namespace

int main(int argc, char **argv)
{
    QDir().mkpath(QStringLiteral(ORLENTA_TEST_HOME_ROOT));
    QTemporaryDir home(QStringLiteral(ORLENTA_TEST_HOME_ROOT "/home-XXXXXX"));
    if (!home.isValid())
        return 1;
    const QByteArray root = QFile::encodeName(home.path());
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(
        home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setDefault("ORLENTA_CORPUS_DIR", ORLENTA_CORPUS_DIR_DEFAULT);
    setDefault("ORLENTA_CLI", ORLENTA_CLI_PATH);

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

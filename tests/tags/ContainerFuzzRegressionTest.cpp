// Replays the inputs of the tag fuzzers, and every FLAC, Ogg and WAV file of the corpus, through the
// edited-save checks of the FLAC, Ogg and WAV write fuzzers.
#include "ContainerWriteCheck.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using Check = QString (*)(const QByteArray &);

// Runs each check on the file's bytes. A check returns an empty string when it holds, or a
// description of the failure, which is reported with the path.
void expectChecksHold(const QString &path, std::initializer_list<Check> checks)
{
    const QByteArray bytes = TestSupport::readFile(path);
    for (const Check check : checks) {
        const QString failure = check(bytes);
        EXPECT_TRUE(failure.isEmpty()) << path.toStdString() << ": " << failure.toStdString();
    }
}

TEST(ContainerWriteFuzzRegressions, EditedSavesHoldToTheWriteChecks)
{
    const QDir dir(QStringLiteral(ORLENTA_TAGS_FUZZ_REGRESSIONS));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    // An empty folder would let the test pass without checking anything, so at least one input is
    // required.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names)
        expectChecksHold(dir.filePath(name),
            {ContainerWriteCheck::FlacEditAndSave, ContainerWriteCheck::OggEditAndSave,
                ContainerWriteCheck::WaveEditAndSave});
}

TEST(ContainerWriteFuzzRegressions, CorpusFilesHoldToTheWriteChecks)
{
    if (!TestSupport::corpusDir())
        GTEST_SKIP() << "no corpus of audio files in this checkout";
    int checked = 0;
    for (const QString &path : TestSupport::corpusFiles()) {
        const QString lower = path.toLower();
        // Extensions are compared in lower case, and each file gets only the check for its own
        // container. Any other file is skipped and not counted.
        if (lower.endsWith(u".flac"))
            expectChecksHold(path, {ContainerWriteCheck::FlacEditAndSave});
        else if (lower.endsWith(u".ogg") || lower.endsWith(u".oga") || lower.endsWith(u".opus"))
            expectChecksHold(path, {ContainerWriteCheck::OggEditAndSave});
        else if (lower.endsWith(u".wav"))
            expectChecksHold(path, {ContainerWriteCheck::WaveEditAndSave});
        else
            continue;
        ++checked;
    }
    // Fails if the corpus held no FLAC, Ogg or WAV file at all.
    EXPECT_GT(checked, 0);
}

} // namespace

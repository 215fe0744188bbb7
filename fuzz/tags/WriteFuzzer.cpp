// Reads arbitrary bytes as a file, edits the ID3v2 tag (a text frame, a user text, a picture, the
// version), saves and reads the file again, with the checks of WriteCheck.
#include "WriteCheck.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray original(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString failure = WriteCheck::EditAndSave(original, dir.filePath(QStringLiteral("input.mp3")));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "write fuzzer: %s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}

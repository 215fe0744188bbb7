#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The body of a write fuzzer: runs `check` on the input and aborts with its finding.
inline int RunContainerWriteCheck(QString (*check)(const QByteArray &), const uint8_t *data, size_t size)
{
    const QString failure = check(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "write fuzzer: %s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}

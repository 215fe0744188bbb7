// Writes `count` integer values named <prefix>0, <prefix>1, ... into one key of the current
// user's settings, one write each. Used by the tests to race two writers against each other.
#include "support/Settings.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s KEY PREFIX COUNT\n", argv[0]);
        return 2;
    }
    const QString key = QString::fromUtf8(argv[1]);
    const QString prefix = QString::fromUtf8(argv[2]);
    const int count = QString::fromUtf8(argv[3]).toInt();
    for (int i = 0; i < count; ++i) {
        if (!WriteRegInteger(HKEY_CURRENT_USER, key, prefix + QString::number(i), i))
            return 1;
    }
    return 0;
}

#pragma once

#include <QString>

// Where a symbolic link leads, named as the user reached it: only the link itself (and the links
// it leads to in turn) is resolved, relative targets against the link's own folder. The folders of
// the path stay as given, so a file inside a folder reached through a link stays inside it.
struct TLinkTarget
{
    // The file the link leads to; empty when `problem` says why it could not be named.
    QString path;
    QString problem;
};

TLinkTarget ResolveSymbolicLink(const QString &linkPath);

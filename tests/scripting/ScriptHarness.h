#pragma once

#include "scripting/engine/ScriptEngine.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Runs scripts the way the acceptance programs expect: WriteLn and ShowMessage append lines, and
// a small object model (TID3v2Tag, TFileItem, TFileList, Files, SaveChanges) stands for the tags.
namespace ScriptHarness {

struct Result
{
    bool compiled = false;
    QStringList messages;
    QStringList output;
    bool ran = false;
    QString error;
    int errorRow = 0;
    int errorCol = 0;
};

struct FakeTag
{
    QString title;
    QString artist;
};

struct FakeItem
{
    FakeTag tag;
};

struct FakeList
{
    std::vector<std::unique_ptr<FakeItem>> items;
};

// An engine with the output routines and the tag fixture; `files` holds the titles of Files.
class Host
{
public:
    explicit Host(const QStringList &titles = {QStringLiteral("first song"), QStringLiteral("Second"), QString()});
    Script::ScriptEngine &engine() { return m_engine; }
    FakeList &files() { return m_files; }
    Result run(const QString &source);

private:
    Script::ScriptEngine m_engine;
    FakeList m_files;
    QStringList m_output;
};

inline Result runScript(const QString &source)
{
    Host host;
    return host.run(source);
}

} // namespace ScriptHarness

#pragma once

#include "scripting/binding/TagBinding.h"
#include "scripting/engine/ScriptEngine.h"
#include "tags/TaggedFileList.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

// A script run over copies of corpus files: the engine with the tag library, `Files` bound to a
// list loaded from a temporary folder, ShowMessage and WriteLn collected as lines.
namespace BindingTest {

class TagRun
{
public:
    // Copies the corpus files (paths relative to the corpus) into a temporary folder and loads it;
    // without files the list is empty.
    explicit TagRun(const QStringList &corpusFiles = {});
    ~TagRun();

    bool ok() const { return m_ok; }
    QString folder() const { return m_dir.path(); }
    TTaggedFileList &files() { return *m_files; }
    Script::ScriptEngine &engine() { return m_engine; }
    std::atomic<bool> &interrupt() { return m_interrupt; }

    // Compiles and runs; false with the message in error() on a compile or run-time error.
    bool run(const QString &source);
    const QString &error() const { return m_error; }
    const QStringList &output() const { return m_output; }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    std::unique_ptr<TTaggedFileList> m_files;
    Script::ScriptEngine m_engine;
    std::unique_ptr<TagScript::TScriptHost> m_host;
    std::atomic<bool> m_interrupt {false};
    QString m_error;
    QStringList m_output;
};

} // namespace BindingTest

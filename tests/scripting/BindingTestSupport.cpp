/*
 * Builds the TagRun fixture: the constructor copies the requested corpus files into its temporary
 * folder with owner read and write permissions, loads them into the tagged file list, and wires
 * the script host and a WriteLn routine to collect output lines; run() then compiles and executes
 * a source and keeps the failure's text.
 */
#include "BindingTestSupport.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace BindingTest {

TagRun::TagRun(const QStringList &corpusFiles)
    : m_files(std::make_unique<TTaggedFileList>(TTaggedFileList::TWithoutDatabases {}))
{
    const auto corpus = TestSupport::corpusDir();
    // With no files asked for, the corpus folder is not needed, so its absence does not spoil
    // m_ok.
    m_ok = m_dir.isValid() && (corpusFiles.isEmpty() || corpus);
    for (const QString &name : corpusFiles) {
        if (!m_ok)
            break;
        const QString target = m_dir.filePath(QFileInfo(name).fileName());
        m_ok = QFile::copy(QDir(*corpus).filePath(name), target)
            && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (m_ok && !corpusFiles.isEmpty())
        m_files->LoadFromPath(m_dir.path());
    m_host = std::make_unique<TagScript::TScriptHost>(
        m_engine, TagScript::THost {m_files.get(), [this](const QString &line) { m_output << line; }, {}});
    m_engine.declarations().addRoutine(QStringLiteral("procedure WriteLn(const S: string);"));
    m_engine.bindRoutine(QStringLiteral("WriteLn"), [this](Script::HostCall &c) { m_output << c.string(0); });
    m_host->setInterruptFlag(&m_interrupt);
}

TagRun::~TagRun() = default;

bool TagRun::run(const QString &source)
{
    // Cleared first so an earlier run's failure does not linger; compile messages are joined one
    // per line.
    m_error.clear();
    if (!m_engine.compile(source)) {
        m_error = m_engine.messageLines().join(u'\n');
        return false;
    }
    if (!m_engine.execute()) {
        m_error = m_engine.errorMessage();
        return false;
    }
    return true;
}

} // namespace BindingTest

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A test server of tests/online/download/servers, run by Debian's python3 on 127.0.0.1 with a
// free port. It stops when this object goes: its standard input is closed, then it is killed.
class ServerProcess
{
public:
    ServerProcess() = default;
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts `script` (a file name in the servers folder) and waits for its port. On false,
    // error() says why (a missing Python module, mostly).
    bool start(const QString &script, const QStringList &arguments)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList {QStringLiteral(DOWNLOAD_SERVERS_DIR "/") + script} + arguments);
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            m_error = m_process.errorString();
            return false;
        }
        QByteArray line;
        while (!line.contains('\n')) {
            if (!m_process.waitForReadyRead(10000)) {
                m_error = QString::fromUtf8(m_process.readAllStandardError());
                return false;
            }
            line += m_process.readAllStandardOutput();
        }
        if (!line.startsWith("PORT ")) {
            m_error = QString::fromUtf8(line);
            return false;
        }
        m_port = line.mid(5).trimmed().toInt();
        return m_port > 0;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    int port() const { return m_port; }
    QByteArray url(const QByteArray &scheme, const QByteArray &path) const
    {
        return scheme + "://127.0.0.1:" + QByteArray::number(m_port) + path;
    }
    const QString &error() const { return m_error; }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

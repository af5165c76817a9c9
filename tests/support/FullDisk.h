#pragma once

// A small file system of its own (a tmpfs mounted in a temporary folder) that a test
// can fill to the last byte. Mounting needs root; where the system refuses (a CI
// container), `mounted()` is false and the test skips its case.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace muralis::test {

class FullDisk {
public:
    // Mounted over `folder` (an existing one) when given, else over a folder of its own.
    explicit FullDisk(const QString& folder = {}, const QString& size = QStringLiteral("256k"))
        : m_path(folder.isEmpty() ? m_dir.path() : folder)
    {
        if (!m_dir.isValid() || QStandardPaths::findExecutable(QStringLiteral("mount")).isEmpty())
            return;
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_path});
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    ~FullDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_path});
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return QDir(m_path).filePath(name); }

    // Takes every byte that is left.
    void fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
        // Also the odd bytes a whole block did not fit into.
        while (filler.write("x", 1) == 1 && filler.flush()) {}
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

} // namespace muralis::test

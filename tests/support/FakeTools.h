#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A directory of shell-script stand-ins for system programs, put alone on
// PATH while it lives so the code under test finds only these.
class FakeTools {
public:
    FakeTools()
        : m_savedPath(qgetenv("PATH"))
    {
        qputenv("PATH", m_dir.path().toLocal8Bit());
    }
    ~FakeTools() { qputenv("PATH", m_savedPath); }

    // Writes an executable program whose body is the given sh script.
    void add(const QString &name, const QByteArray &script) const
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\nPATH=/usr/bin:/bin\n" + script + "\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A file in the tools' directory, e.g. where a fake records its arguments.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};

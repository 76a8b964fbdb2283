#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

namespace vimo::test {

// A power_supply tree as the kernel lays it out, in a temporary folder: one folder of attribute
// files per supply ("device/uevent" makes the subfolder).
class PowerSupplyTree {
public:
    QString root() const { return m_dir.path(); }

    // Returns false when a file could not be written.
    bool add(const QString& name, const std::map<QString, QByteArray>& attributes)
    {
        for (const auto& [file, content] : attributes) {
            const QString path = QDir(m_dir.filePath(name)).filePath(file);
            QFile out(path);
            if (!QDir().mkpath(QFileInfo(path).path()) || !out.open(QIODevice::WriteOnly)
                || out.write(content + '\n') < 0)
                return false;
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace vimo::test

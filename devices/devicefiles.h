#pragma once

#include <QObject>
#include <QString>

// A local path kept per device: its download directory or its background image.
class DeviceFiles : public QObject {
    Q_OBJECT
public:
    explicit DeviceFiles(QObject* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }
    void clearPath() { m_path.clear(); }

private:
    QString m_path;
};

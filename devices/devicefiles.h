#pragma once

#include <QObject>
#include <QString>

// A local path kept per device: its download directory or its background image.
class DeviceFiles : public QObject
{
    Q_OBJECT
public:
    explicit DeviceFiles(QObject* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }
    void clearPath() { path_.clear(); }

private:
    QString path_;
};

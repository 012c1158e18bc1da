#pragma once

#include <QObject>

// Placeholder kept for the players' archive upload, which is not offered; it has no behaviour.
class ZipFile : public QObject {
    Q_OBJECT
public:
    explicit ZipFile(QObject* parent = nullptr);
};

#pragma once

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

// The visible and editable state of one found player. The Device record and the found-device
// model hold the same object, so a flag set on one side is seen by the other without copying.
struct FoundDevice {
    QString deviceName;
    QString newConfiguration; // "UNSELECTED" or empty: no configuration chosen
    QString newLabel;
    QString sn;
    QString address; // as found by the search
    qint32 newDmx = 1;
    bool connectionStatus = false;
    bool loggedIn = false;
    bool isSelected = false;
};

Q_DECLARE_METATYPE(QSharedPointer<FoundDevice>)

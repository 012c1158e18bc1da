#pragma once

#include "baseservices.h"

class NotificationManager;

// The services of the whole application: those of the network and device layer plus the ones of the
// window's layer (the notification service, the fonts of the configuration list). main() makes one
// before the window and lets it go after the window; tests make theirs the same way.
class AppServices : public BaseServices {
    Q_OBJECT
public:
    explicit AppServices(Network network = Network::OwnThread, QObject* parent = nullptr);
    ~AppServices() override;

    NotificationManager* notifications() const { return m_notifications; }

private:
    NotificationManager* m_notifications = nullptr;
};

#pragma once

#include "appservices.h"

#include <memory>

// The application's services (network and device layer plus the window's layer), made as main() makes
// them, for the span of one fixture object; the destructor tears them down, network thread first.
// A window made while the fixture lives uses its services; it must go before the fixture does.
class AppFixture {
public:
    explicit AppFixture(BaseServices::Network network = BaseServices::Network::OwnThread);
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    AppServices* operator->() const { return m_services.get(); }
    AppServices& services() const { return *m_services; }

private:
    std::unique_ptr<AppServices> m_services;
};

#pragma once

#include "baseservices.h"

#include <memory>

// The shared services of the network and device layer, made as the application makes them, for the
// span of one fixture object: a test makes one where its services should live (a test function, or
// the whole test case) and the destructor tears them down, network thread first.
class TestServices {
public:
    explicit TestServices(BaseServices::Network network = BaseServices::Network::OwnThread);
    ~TestServices();
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    BaseServices* operator->() const { return m_services.get(); }
    BaseServices& services() const { return *m_services; }

private:
    std::unique_ptr<BaseServices> m_services;
};

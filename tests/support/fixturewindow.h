#pragma once

#include "appfixture.h"
#include "mainwindow.h"

// Holds the fixture as a base so it is made before the window and goes after it.
struct AppFixtureHolder {
    AppFixture m_fixture;
};

// The main window over services of its own, made and torn down with it, as the application does.
class FixtureWindow : private AppFixtureHolder, public MainWindow {
public:
    explicit FixtureWindow(QWidget* parent = nullptr)
        : MainWindow(parent)
    {
    }

    AppServices& services() const { return m_fixture.services(); }
};

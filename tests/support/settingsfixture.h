#pragma once

#include <QTemporaryDir>

// The application's settings in a folder of this test run only: the tool's own organisation and
// application name, every scope and format redirected, and nothing left from one test for the next.
// Hold one as a member of the test object; it is empty when made and when gone.
class SettingsFixture {
public:
    SettingsFixture();
    ~SettingsFixture();
    SettingsFixture(const SettingsFixture&) = delete;
    SettingsFixture& operator=(const SettingsFixture&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Forgets every stored value, as on a first run.
    void clear();

private:
    QTemporaryDir m_dir;
};

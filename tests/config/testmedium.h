#pragma once

#include <QString>
#include <QStringList>

// Real USB media for tests: size-limited tmpfs volumes whose label QStorageInfo reads from
// /dev/disk/by-label, mounted in a private mount namespace so that nothing leaks to the machine.
// Needs root; available() is false otherwise and the tests skip.
namespace TestMedium {

// Call first thing in main(), before any thread exists: enters a private mount namespace.
void enterPrivateNamespace();
bool available();
QString unavailableReason();

// Mounts a fresh tmpfs of the given size labelled label; returns its root path or an empty string.
QString mount(const QString& label, qint64 sizeBytes, bool readOnly = false);
// Mounts the medium at rootPath read-only or back again.
bool remount(const QString& rootPath, bool readOnly);
// Gives the root volume the label (and hides bind mounts of the root device in this namespace).
bool labelRootVolume(const QString& label, QString* error);
// Mounts the file source over target (an existing file): target then cannot be removed (busy).
bool bindFile(const QString& source, const QString& target);
// Unmounts every medium and forgets every label.
void reset();

// Writes a file of size bytes (pattern seeded by seed) and returns whether that worked.
bool writeFile(const QString& path, qint64 size, char seed = 'a');

} // namespace TestMedium

// main() of a test that needs media: the namespace is entered before QApplication starts threads.
#define RYDECK_MEDIUM_TEST_MAIN(TestObject)                                                                            \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestMedium::enterPrivateNamespace();                                                                           \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// The same for a test of the base layer: no GUI application.
#define RYDECK_MEDIUM_GUILESS_MAIN(TestObject)                                                                         \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestMedium::enterPrivateNamespace();                                                                           \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

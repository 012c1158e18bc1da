#include <QtQuickTest>

// The test cases are the tst_*.qml files next to this one; the components come from the
// resources linked into this executable.
QUICK_TEST_MAIN(rycomponents)

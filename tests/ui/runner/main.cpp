// The Qt Quick Test runner of the views: one process per tst_*.qml file (CTest passes -input).
// The application object is a QApplication, as in the application (the charts need widgets).

#include "QmlTestSetup.h"

#include <QApplication>
#include <QtQuickTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installQmlProblemHandler();
    QmlTestSetup setup;
    const int failures = quick_test_main_with_setup(argc, argv, "orvu_views", nullptr, &setup);
    if (qmlProblems() > 0) {
        std::fprintf(stderr, "FAIL: %d QML type, reference or binding-loop problem(s); see above\n", qmlProblems());
        return failures > 0 ? failures : 1;
    }
    return failures;
}

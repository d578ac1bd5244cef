#pragma once

// Switches the process to a German locale, both Qt's default QLocale and the C library's
// locale (decimal comma, German month names), so that parsing that leans on either one fails
// instead of passing by luck. When the system has no German locale, one is compiled into a
// temporary folder with localedef. Returns whether the C library locale was switched; Qt's
// default is switched in every case.
namespace orvu::testing {

bool useForeignLocale();

} // namespace orvu::testing

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

// A test main that runs the test object twice: under the process locale, then under the
// German locale of useForeignLocale().
#define ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(TestObject)                                            \
    int main(int argc, char *argv[])                                                             \
    {                                                                                            \
        QCoreApplication app(argc, argv);                                                        \
        TestObject test;                                                                         \
        int failures = QTest::qExec(&test, argc, argv);                                          \
        if (!orvu::testing::useForeignLocale())                                                  \
            qWarning("No German C library locale available; only Qt's default was switched");   \
        failures += QTest::qExec(&test, argc, argv);                                             \
        return failures;                                                                         \
    }

// A test main that runs the test object first under US English (Qt's default locale), then under
// the German locale of useForeignLocale(); for tests whose expected texts depend on the locale.
#define ORVU_TEST_MAIN_US_THEN_FOREIGN_LOCALE(TestObject)                                         \
    int main(int argc, char *argv[])                                                             \
    {                                                                                            \
        QCoreApplication app(argc, argv);                                                        \
        TestObject test;                                                                         \
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));                   \
        int failures = QTest::qExec(&test, argc, argv);                                          \
        if (!orvu::testing::useForeignLocale())                                                  \
            qWarning("No German C library locale available; only Qt's default was switched");   \
        failures += QTest::qExec(&test, argc, argv);                                             \
        return failures;                                                                         \
    }

// Whether the German pass of the macro above is running.
inline bool orvuGermanPass()
{
    return QLocale().language() == QLocale::German;
}

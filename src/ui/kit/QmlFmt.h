#pragma once

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

namespace orvu::ui {

// Formatting for QML (the singleton "Fmt"): numbers, dates and the small text rules every view
// shares. Pure functions of their arguments and the current locale.
class QmlFmt : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Fmt)
    QML_SINGLETON

public:
    using QObject::QObject;

    // A number in the user's locale with grouping and 0 to 2 fraction digits.
    Q_INVOKABLE static QString number(double value);
    // The abbreviated date without time in the user's locale ("Mar 2, 2024").
    Q_INVOKABLE static QString date(const QDateTime &when);
    // The abbreviated date followed by the short time of day.
    Q_INVOKABLE static QString dateTime(const QDateTime &when);
    // "1 item", "3 items", "3 ITEMS".
    Q_INVOKABLE static QString count(qint64 count, const QString &noun);
    // Parts of one line joined by " · ".
    Q_INVOKABLE static QString join(const QStringList &parts);
    // A confidence from 0 to 1 as a truncated whole percentage ("87%").
    Q_INVOKABLE static QString percent(double confidence);
    // A file name without its last extension ("Lab 2024.pdf" → "Lab 2024").
    Q_INVOKABLE static QString fileStem(const QString &fileName);
};

} // namespace orvu::ui

/*
 * Turns the command line into settings and a list of steps by looking each argument up in the
 * option table, and holds the small helpers steps use for messages, dumps and file URLs. Settings
 * are stored while reading; steps are only queued, each pointing at its table row, so the table
 * must outlive them. Unknown arguments are handed back to the caller.
 */
#include "HarnessSteps.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace orvu::harness {

int HarnessOption::valueCount() const
{
    const QStringList names = QString::fromUtf8(values).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "NAME DX DY" gives 3 and an empty string 0; the ellipsis counts only at the end of the last
    // name.
    if (!names.isEmpty() && names.last().endsWith(QChar(0x2026)))
        return -1;
    return int(names.size());
}

QString HarnessOption::usage() const
{
    QString head = QStringLiteral("  ") + QString::fromUtf8(name);
    if (*values)
        head += QLatin1Char(' ') + QString::fromUtf8(values);
    QStringList lines;
    for (const QString &line : QString::fromUtf8(help).split(QLatin1Char('\n'))) {
        // Pads without cutting, so a head over 27 characters pushes its help line right.
        lines.append(head.leftJustified(27) + QLatin1Char(' ') + line);
        head.clear();
    }
    return lines.join(QLatin1Char('\n'));
}

const HarnessOption *harnessOption(const QString &name)
{
    for (const HarnessOption &option : harnessOptions()) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

QString readCommandLine(QStringList &arguments, HarnessSettings &settings, QList<Step> &steps)
{
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &name = arguments[i];
        const HarnessOption *option = harnessOption(name);
        if (!option) {
            rest.append(name);
            continue;
        }
        int count = option->valueCount();
        if (count < 0) {
            count = 0;
            // An open-ended list stops at the next "--" and may be empty; a fixed count takes its
            // values whatever they begin with.
            while (i + count + 1 < arguments.size() && !arguments[i + count + 1].startsWith(QLatin1String("--")))
                ++count;
        }
        // For "--drag a 5" alone, 0 + 3 >= 3, so a value is lacking.
        if (i + count >= arguments.size())
            return name + QStringLiteral(" needs %1 value(s)\n").arg(count) + option->usage();
        const QStringList values = arguments.mid(i + 1, count);
        i += count;
        const bool ok = option->isSetting() ? option->set(settings, values)
                                            : !option->accepts || option->accepts(values);
        if (!ok)
            return name + QStringLiteral(" does not take ") + values.join(QLatin1Char(' ')) + QLatin1Char('\n')
                + option->usage();
        if (!option->isSetting())
            steps.append({option, values});
    }
    arguments = rest;
    return {};
}

void complain(const QString &message)
{
    std::fprintf(stderr, "orvu harness: %s\n", qPrintable(message));
}

bool writeDump(const QString &target, const QString &dump)
{
    if (target == QLatin1String("-")) {
        std::fputs(dump.toUtf8().constData(), stdout);
        std::fflush(stdout);
        return true;
    }
    QFile file(target);
    // An empty dump writes 0 bytes, which still counts as written.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(dump.toUtf8()) >= 0)
        return true;
    complain(QStringLiteral("could not write ") + target);
    return false;
}

QList<QUrl> fileUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    return urls;
}

} // namespace orvu::harness

#pragma once

#include <QList>
#include <QString>

namespace orvu {

// The page-linked text of one record: every page's text follows its page header, the pages whose
// text came from recognition are listed, and `truncated` says the text budget cut it short.
// In memory only.
struct ExtractedPDFText
{
    QString text;
    QList<qint64> usedOCRPages;
    bool truncated = false;

    // The budget of extracted text, in user-perceived characters.
    static constexpr qsizetype textBudget = 120000;

    // "\n--- SOURCE PAGE n ---\n"
    static QString pageHeader(qint64 page)
    {
        return QStringLiteral("\n--- SOURCE PAGE ") + QString::number(page) + QStringLiteral(" ---\n");
    }

    bool operator==(const ExtractedPDFText &) const = default;
};

} // namespace orvu

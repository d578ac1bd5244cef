// The clinician-ready summary of a reviewed analysis.

#include "app/ClinicianSummary.h"

#include <QStringList>

namespace orvu::app {

namespace {

// Lays out one report and one of its analyses as plain text by joining strings in a fixed order.
// The helpers above the public function turn lists and markers into lines and fill gaps with a
// fallback text. clinicianSummary() puts their output under headings, which are written even when
// the section below them is empty.
const QString notStated = QStringLiteral("Not clearly stated");

// Only an empty text is replaced; one made of spaces is passed through as it is.
QString orNotStated(const QString &text)
{
    return text.isEmpty() ? notStated : text;
}

// Each item as "- item", one a line; nothing for an empty list.
QString bulletList(const QStringList &items)
{
    QStringList lines;
    lines.reserve(items.size());
    for (const QString &item : items)
        lines.append(QStringLiteral("- ") + item);
    // The last item gets no line break, so the "\n\n" before the next heading leaves exactly one
    // blank line.
    return lines.join(QLatin1Char('\n'));
}

// With the name "Glucose", resultWithUnit() giving "5.4 mmol/L", no reference, no flag and page 2,
// the line reads "- Glucose: 5.4 mmol/L; reference: reference not stated; laboratory flag: no
// printed flag; page 2".
QString markerLine(const LabMarker &marker)
{
    return QStringLiteral("- ") + marker.name + QStringLiteral(": ") + marker.resultWithUnit()
        + QStringLiteral("; reference: ")
        + (marker.referenceText.isEmpty() ? QStringLiteral("reference not stated") : marker.referenceText)
        + QStringLiteral("; laboratory flag: ")
        + (marker.laboratoryFlag.isEmpty() ? QStringLiteral("no printed flag") : marker.laboratoryFlag)
        + QStringLiteral("; page ") + QString::number(marker.sourcePage);
}

} // namespace

QString clinicianSummary(const HealthReport &report, const MedicalAnalysis &analysis)
{
    QStringList markerLines;
    markerLines.reserve(analysis.markers.size());
    for (const LabMarker &marker : analysis.markers)
        markerLines.append(markerLine(marker));

    // Only the date and the laboratory have a fallback; an empty urgencyReason, provider or model
    // leaves its label with nothing after it.
    return QStringLiteral("ORVU CLINICIAN-READY SUMMARY\nSource: ") + report.fileName
        + QStringLiteral("\nReport date: ") + orNotStated(analysis.reportDate)
        + QStringLiteral("\nLaboratory: ") + orNotStated(analysis.laboratory)
        + QStringLiteral("\nUrgency label: ") + urgency::title(analysis.urgencyLevel)
        + QStringLiteral("\nUrgency basis: ") + analysis.urgencyReason
        + QStringLiteral("\n\nPLAIN-LANGUAGE SUMMARY\n") + bulletList(analysis.simpleSummary)
        + QStringLiteral("\n\nUSER-VERIFIED EXTRACTED VALUES\n") + markerLines.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nWHAT REMAINS UNKNOWN\n") + bulletList(analysis.whatRemainsUnknown)
        + QStringLiteral("\n\nQUESTIONS FOR A CLINICIAN\n") + bulletList(analysis.doctorQuestions)
        + QStringLiteral("\n\nGenerated with ") + analysis.provider + QStringLiteral(" / ") + analysis.model
        + QStringLiteral(". Educational decision support only; not a diagnosis or treatment instruction.");
}

} // namespace orvu::app

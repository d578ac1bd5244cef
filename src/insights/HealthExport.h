#pragma once

#include "insights/HealthExportError.h"
#include "insights/HistoryPoint.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace orvu {

// The two export writers. Both build the whole file in memory and return its bytes; saving
// them is the caller's business. Every failure is a HealthExportError.
namespace HealthExport {

// An XLSX workbook with the one worksheet "Biomarkers": a frozen header row (Date, Biomarker,
// Result, Numeric Value, Unit, Source, Source Location) and one row per point in the given
// order. Cells are inline strings except the numeric values, which are number cells. Every ZIP
// entry is stored uncompressed. The title does not appear in the workbook. Throws empty for no
// points and workbookFailed when the archive cannot be made.
QByteArray workbookData(const QList<HistoryPoint> &points, const QString &title);

// A 1600 × 940 RGBA PNG chart of the points (oldest left): the title, a subtitle, a grid, the
// value line with a dot and a label per point, the lowest and highest values, the first and
// last dates and a cautionary footer, in the bundled Inter font. Needs a QGuiApplication
// (offscreen is enough; no OpenGL). Throws empty for no points and imageFailed when the image
// cannot be drawn or encoded.
QByteArray trendPNG(const QList<HistoryPoint> &series, const QString &title);

// The text of a point's Source Location cell: "Row 14, Column C" or "Row 14" for sheet points,
// "Page 3" for every other source (manual points read "Page 0"); a value marked for review says
// so after it ("Page 3 · marked for review"), so the workbook never lists it as a plain result.
QString sourceLocation(const HistoryPoint &point);

} // namespace HealthExport

} // namespace orvu

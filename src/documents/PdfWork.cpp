/*
 * Tallies stream reads and operators while a drawing runs and latches the first bound exceeded,
 * which keeps halted() true from then on.
 */
#include "PdfWork.h"

namespace orvu::documents {

void PdfWork::beginDrawing()
{
    // m_documentBytes and m_passed are not reset here: both carry over from one drawing to the
    // next.
    m_drawing = true;
    m_forms = 0;
    m_operators = 0;
    m_pageBytes = 0;
}

void PdfWork::pass(PdfDrawingLimit limit)
{
    if (m_passed == PdfDrawingLimit::none)
        m_passed = limit;
}

void PdfWork::streamRead(qint64 start)
{
    if (!m_drawing)
        return;
    // A stream that was given no cost goes uncounted.
    const auto cost = m_costs.find(start);
    if (cost == m_costs.end())
        return;
    if (cost->second.form && ++m_forms > pdfFormsPerPage)
        pass(PdfDrawingLimit::forms);
    m_pageBytes += cost->second.unpacked;
    if (m_pageBytes > pdfDrawnPerPage)
        pass(PdfDrawingLimit::drawnData);
    if (m_wholeReading) {
        m_documentBytes += cost->second.unpacked;
        if (m_documentBytes > pdfDrawnPerDocument)
            pass(PdfDrawingLimit::drawnData);
    }
}

bool PdfWork::operatorsRun()
{
    // Each call adds a flat eleven, so three calls count as 33.
    if (m_drawing) {
        m_operators += 11;
        if (m_operators > pdfOperatorsPerPage)
            pass(PdfDrawingLimit::operators);
    }
    return halted();
}

} // namespace orvu::documents

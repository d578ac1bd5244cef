#pragma once

// What reading one PDF document takes, counted against the drawing bounds of DocumentLibraries.h.
// Part of the PDF module: linked only into orvu_pdf.so.
//
// Every stream Poppler reads goes through the document's own stream class (PdfModule.cpp), which
// tells the count each time one is read from its start: a content stream, a form, a font, an
// image, however often the same one is read. What each stream unpacks to is known from the
// opening check (PdfBounds.h), which unpacks every stream once; a read is counted at that size
// as it starts, so a drawing that would pass a bound stops before it unpacks anything more.
// Operators are counted through Poppler's check for stopping, which it makes at least every
// eleven operators it runs (a character shown counts as ten).

#include "intake/DocumentLibraries.h"


#include <atomic>
#include <memory>
#include <unordered_map>

namespace orvu::documents {

using StopFlag = std::shared_ptr<const std::atomic<bool>>;

inline bool isStopped(const StopFlag &stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

class PdfWork
{
public:
    explicit PdfWork(StopFlag stop) : m_stop(std::move(stop)) {}

    // Whatever reads the document ends at once: its stop flag is set, or a bound was passed.
    bool halted() const { return isStopped(m_stop) || m_passed != PdfDrawingLimit::none; }
    bool stopped() const { return isStopped(m_stop); }
    PdfDrawingLimit passed() const { return m_passed; }

    // What the stream whose data starts at `start` in the file unpacks to, and whether it is a
    // form XObject; told by the opening check.
    void setStreamCost(qint64 start, qint64 unpacked, bool form) { m_costs[start] = Cost{unpacked, form}; }

    // Adds the bytes of every later drawing up against pdfDrawnPerDocument too.
    void countWholeReading() { m_wholeReading = true; }

    // A drawing of one page begins or ends; reads outside a drawing (the opening check, looking
    // a page up) are not counted.
    void beginDrawing();
    void endDrawing() { m_drawing = false; }

    // The stream whose data starts at `start` is read from its start.
    void streamRead(qint64 start);
    // Poppler's check for stopping, made after at least eleven operators; true to stop.
    bool operatorsRun();

private:
    struct Cost
    {
        qint64 unpacked = 0;
        bool form = false;
    };
    void pass(PdfDrawingLimit limit);

    StopFlag m_stop;
    std::unordered_map<qint64, Cost> m_costs;
    PdfDrawingLimit m_passed = PdfDrawingLimit::none;
    bool m_drawing = false;
    bool m_wholeReading = false;
    int m_forms = 0;
    qint64 m_operators = 0;
    qint64 m_pageBytes = 0;
    qint64 m_documentBytes = 0;
};

// Marks one drawing for the count, however it ends.
class PdfDrawing
{
public:
    explicit PdfDrawing(PdfWork &work) : m_work(work) { m_work.beginDrawing(); }
    ~PdfDrawing() { m_work.endDrawing(); }
    PdfDrawing(const PdfDrawing &) = delete;
    PdfDrawing &operator=(const PdfDrawing &) = delete;

private:
    PdfWork &m_work;
};

} // namespace orvu::documents

/*
 * Opens PDF bytes through the PDF engine and turns its outcomes into a document, null or an
 * exception. Both forms of open() end in opened(); the cancellable one also passes a shared flag
 * that the token's callback sets. Once something has been drawn, checkDrawing() turns a passed
 * limit into its error.
 */
#include "PopplerDocument.h"

#include "ReportDocumentError.h"

namespace orvu::pdf {

namespace {

std::unique_ptr<Document> opened(const QByteArray &data, std::shared_ptr<const std::atomic<bool>> stop)
{
    // Asked for before the data is looked at, so a missing engine is reported even for empty
    // input.
    const documents::PdfEngine *engine = pdfEngine();
    if (!engine)
        throw ReportDocumentError(ReportDocumentError::Kind::pdfReaderUnavailable);
    if (data.isEmpty())
        return nullptr;
    documents::PdfOpening opening = engine->openPdf(data, std::move(stop));
    using Outcome = documents::PdfOpening::Outcome;
    switch (opening.outcome) {
    case Outcome::opened:
        return std::move(opening.document);
    case Outcome::unreadable:
        return nullptr;
    case Outcome::tooMuchData:
        throw ReportDocumentError(ReportDocumentError::Kind::pdfTooMuchData);
    case Outcome::pageTreeTooLarge:
        throw ReportDocumentError(ReportDocumentError::Kind::pdfPageTreeTooLarge);
    case Outcome::stopped:
        throw CancellationError();
    }
    // Only an outcome outside the cases above gets here, and it counts as unreadable.
    return nullptr;
}

} // namespace

std::unique_ptr<Document> open(const QByteArray &data)
{
    return opened(data, nullptr);
}

std::unique_ptr<Document> open(const QByteArray &data, const CancellationToken &cancellation)
{
    // A token that is already cancelled ends the call before the engine is used.
    cancellation.check();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // The flag outlives whichever of the document and the token goes first.
    cancellation.onCancel([stop] { stop->store(true); });
    return opened(data, std::move(stop));
}

void checkDrawing(const Document &document)
{
    using Kind = ReportDocumentError::Kind;
    switch (document.limitPassed()) {
    case documents::PdfDrawingLimit::none:
        return;
    case documents::PdfDrawingLimit::forms:
        throw ReportDocumentError(Kind::pdfTooManyForms);
    case documents::PdfDrawingLimit::operators:
        throw ReportDocumentError(Kind::pdfTooManyOperators);
    case documents::PdfDrawingLimit::drawnData:
        throw ReportDocumentError(Kind::pdfTooMuchDrawnData);
    }
}

} // namespace orvu::pdf

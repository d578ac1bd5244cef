#include "PopplerDocument.h"

#include "ReportDocumentError.h"

namespace orvu::pdf {

std::unique_ptr<Document> open(const QByteArray &data)
{
    const documents::PdfEngine *engine = pdfEngine();
    if (!engine)
        throw ReportDocumentError(ReportDocumentError::Kind::pdfReaderUnavailable);
    if (data.isEmpty())
        return nullptr;
    return engine->openPdf(data);
}

} // namespace orvu::pdf

#include "PopplerDocument.h"

#include "ReportDocumentError.h"

namespace orvu::pdf {

std::unique_ptr<Document> open(const QByteArray &data)
{
    const documents::Engines *engines = documentEngines();
    if (!engines)
        throw ReportDocumentError(ReportDocumentError::Kind::pdfReaderUnavailable);
    if (data.isEmpty())
        return nullptr;
    return engines->openPdf(data);
}

} // namespace orvu::pdf

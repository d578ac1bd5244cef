// The window's section, sheets and preview: the coordinator's members over PresentationArea.

#include "app/AppModel.h"

#include "app/PresentationArea.h"
#include "app/ViewValues.h"
#include "model/Json.h"

namespace orvu::app {

// Lets the views read and change which section, sheet or preview is showing, without keeping state
// here: it lives in the object behind m_presentation. Section and kind values cross through toView
// and fromView, so the views and the area can use separate enum types. Optional values leave as a
// QVariant that is null when there is nothing to show. The matching setters work in one direction,
// accepting a null to close a sheet, while the boolean flags pass both ways unchanged.
AppModel::Section AppModel::selection() const { return toView(m_presentation->selection()); }
bool AppModel::showingAddReport() const { return m_presentation->showingAddReport(); }
bool AppModel::showingAddDataSheet() const { return m_presentation->showingAddDataSheet(); }
bool AppModel::showingQuickEntry() const { return m_presentation->showingQuickEntry(); }
bool AppModel::showingQuickChat() const { return m_presentation->showingQuickChat(); }
bool AppModel::showingCommandPalette() const { return m_presentation->showingCommandPalette(); }
bool AppModel::showingProfileSetup() const { return m_presentation->showingProfileSetup(); }
bool AppModel::showingPreview() const { return m_presentation->showingPreview(); }
QString AppModel::previewTitle() const { return m_presentation->previewTitle(); }
// unloadWorkspace clears these bytes and the showing flag in separate calls, so a lock must keep
// doing both.
QVariant AppModel::previewData() const { return view::bytesValue(m_presentation->previewBytes()); }
AppModel::SourceKind AppModel::previewKind() const { return toView(m_presentation->previewKind()); }
const PresentationArea &AppModel::presentationArea() const { return *m_presentation; }

QVariant AppModel::providerPickerReport() const
{
    // Bound by reference, so testing for a report does not copy it; the copy a view gets is built
    // by reportValue.
    const std::optional<HealthReport> &report = m_presentation->providerPickerReport();
    return report ? QVariant(view::reportValue(*report)) : view::null();
}

QVariant AppModel::connectionProvider() const
{
    const std::optional<AIProvider> provider = m_presentation->connectionProvider();
    // The view enum needs QVariant::fromValue, while the other sheets' values are wrapped by a
    // plain QVariant constructor.
    return provider ? QVariant::fromValue(toView(*provider)) : view::null();
}

QVariant AppModel::consentRequest() const
{
    const std::optional<AnalysisRequest> &request = m_presentation->consentRequest();
    return request ? QVariant(view::analysisRequestValue(*request)) : view::null();
}

QVariant AppModel::reviewingDataSheet() const
{
    const std::optional<HealthDataSheet> &sheet = m_presentation->reviewingDataSheet();
    return sheet ? QVariant(view::dataSheetValue(*sheet)) : view::null();
}

// Gives empty text when no sheet is open, where reviewingDataSheet gives null, so a caller has to
// test for emptiness here.
QString AppModel::reviewingDataSheetID() const
{
    const std::optional<HealthDataSheet> &sheet = m_presentation->reviewingDataSheet();
    return sheet ? json::uuidText(sheet->id) : QString();
}

void AppModel::setSelection(Section section) { m_presentation->setSelection(fromView(section)); }
void AppModel::setShowingAddReport(bool showing) { m_presentation->setShowingAddReport(showing); }
void AppModel::setShowingAddDataSheet(bool showing) { m_presentation->setShowingAddDataSheet(showing); }
void AppModel::setShowingQuickEntry(bool showing) { m_presentation->setShowingQuickEntry(showing); }
void AppModel::setShowingQuickChat(bool showing) { m_presentation->setShowingQuickChat(showing); }
void AppModel::setShowingCommandPalette(bool showing) { m_presentation->setShowingCommandPalette(showing); }
void AppModel::setShowingProfileSetup(bool showing) { m_presentation->setShowingProfileSetup(showing); }
void AppModel::setShowingPreview(bool showing) { m_presentation->setShowingPreview(showing); }

// The views close these sheets by writing null; anything else is ignored (the coordinator
// decides what they show).
void AppModel::setProviderPickerReport(const QVariant &report)
{
    if (report.isNull())
        m_presentation->setProviderPickerReport(std::nullopt);
}

void AppModel::setConnectionProvider(const QVariant &provider)
{
    // An invalid QVariant counts as null too, so a view that writes undefined also closes the
    // sheet.
    if (provider.isNull())
        m_presentation->setConnectionProvider(std::nullopt);
}

void AppModel::setConsentRequest(const QVariant &request)
{
    if (request.isNull())
        m_presentation->setConsentRequest(std::nullopt);
}

void AppModel::setReviewingDataSheet(const QVariant &sheet)
{
    // Closing drops the copy under review; the coordinator's own list of data sheets is not
    // touched.
    if (sheet.isNull())
        m_presentation->setReviewingDataSheet(std::nullopt);
}

} // namespace orvu::app

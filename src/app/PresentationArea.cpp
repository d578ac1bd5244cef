// What the window shows: the section, the sheets and the preview.

#include "app/PresentationArea.h"

namespace orvu::app {

PresentationArea::PresentationArea(AreaHost &host)
    : m_host(host)
{
}

void PresentationArea::setFlag(bool &flag, bool value, void (PresentationArea::*changed)())
{
    if (flag == value)
        return;
    flag = value;
    Q_EMIT(this->*changed)();
}

void PresentationArea::setSelection(OrvuSection section)
{
    if (m_selection == section)
        return;
    m_selection = section;
    Q_EMIT sectionChanged();
}

// A later version's library: the sheets that add to it do not open, and say why.
void PresentationArea::setShowingAddReport(bool showing)
{
    if (showing && !m_showingAddReport && m_host.refuseWhileReadOnly())
        return;
    setFlag(m_showingAddReport, showing, &PresentationArea::addReportChanged);
}

void PresentationArea::setShowingAddDataSheet(bool showing)
{
    if (showing && !m_showingAddDataSheet && m_host.refuseWhileReadOnly())
        return;
    setFlag(m_showingAddDataSheet, showing, &PresentationArea::addSheetChanged);
}

void PresentationArea::setShowingQuickEntry(bool showing)
{
    if (showing && !m_showingQuickEntry && m_host.refuseWhileReadOnly())
        return;
    setFlag(m_showingQuickEntry, showing, &PresentationArea::quickEntryChanged);
}

void PresentationArea::setShowingQuickChat(bool showing)
{
    setFlag(m_showingQuickChat, showing, &PresentationArea::quickChatChanged);
}

void PresentationArea::setShowingCommandPalette(bool showing)
{
    setFlag(m_showingCommandPalette, showing, &PresentationArea::paletteChanged);
}

void PresentationArea::setShowingProfileSetup(bool showing)
{
    setFlag(m_showingProfileSetup, showing, &PresentationArea::profileSetupChanged);
}

void PresentationArea::setShowingPreview(bool showing)
{
    if (m_showingPreview == showing)
        return;
    m_showingPreview = showing;
    Q_EMIT previewChanged();
    // The decrypted original is held only while the sheet shows it.
    if (!showing && m_previewData)
        setPreviewBytes(std::nullopt);
}

void PresentationArea::setMarkerCorrection(std::optional<QVariantMap> correction)
{
    if (m_markerCorrection == correction)
        return;
    m_markerCorrection = std::move(correction);
    Q_EMIT correctionChanged();
}

void PresentationArea::setProviderPickerReport(std::optional<HealthReport> report)
{
    m_providerPickerReport = std::move(report);
    Q_EMIT pickerChanged();
}

void PresentationArea::setConnectionProvider(std::optional<AIProvider> provider)
{
    m_connectionProvider = provider;
    Q_EMIT connectionSheetChanged();
}

void PresentationArea::setConsentRequest(std::optional<AnalysisRequest> request)
{
    m_consentRequest = std::move(request);
    Q_EMIT consentChanged();
}

void PresentationArea::setPreviewBytes(std::optional<QByteArray> data)
{
    m_previewData = std::move(data);
    Q_EMIT previewBytesChanged();
}

void PresentationArea::setPreviewTitle(const QString &title)
{
    m_previewTitle = title;
    Q_EMIT titleChanged();
}

void PresentationArea::setPreviewKind(HealthReportSourceKind kind)
{
    m_previewKind = kind;
    Q_EMIT kindChanged();
}

void PresentationArea::setReviewingDataSheet(std::optional<HealthDataSheet> sheet)
{
    if (m_reviewingDataSheet == sheet)
        return;
    m_reviewingDataSheet = std::move(sheet);
    Q_EMIT sheetReviewChanged();
}

} // namespace orvu::app

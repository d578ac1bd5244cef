#pragma once

#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QSizeF>
#include <QVariant>

#include <memory>

namespace orvu::ui {

class PreviewDocument;

// What the preview of an original shows for its decrypted bytes and record kind, in memory only:
// nothing is written to disk and nothing is cached. Text is decoded as the intake decodes it (UTF-8,
// else UTF-16, every U+FEFF removed); an image is opened by the intake's decoder (HEIC included);
// a PDF is opened by Poppler from the bytes. PDF pages and the image are drawn on one worker
// thread of the preview, on request of the image provider "originalpreview" (sources
// `pageSource(n)`), so opening a long PDF or scrolling through it never holds up the window.
// Each drawing of a page is bounded by the PDF reader's drawing bounds (intake/DocumentLibraries.h):
// a page past one has the document refused, with the bound's sentence as the message. Clearing
// `data`, or destroying the object, stops the opening or drawing under way (it ends within
// moments) and releases the bytes once it has.
class OriginalPreview : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The decrypted bytes (AppModel.previewData: bytes, or null).
    Q_PROPERTY(QVariant data READ data WRITE setData NOTIFY dataChanged)
    // The record kind as the coordinator's view enumeration (AppModel.SourceKind).
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged)
    // "loading", "message", "text", "image" or "pdf".
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    // The sentence shown instead of the original ("message").
    Q_PROPERTY(QString message READ message NOTIFY contentChanged)
    // The decoded text ("text").
    Q_PROPERTY(QString text READ text NOTIFY contentChanged)
    // The size of every page in points ("pdf"), or of the upright image in pixels ("image").
    Q_PROPERTY(QVariantList pageSizes READ pageSizes NOTIFY contentChanged)
    // The image provider address of this preview's pages: append the page number.
    Q_PROPERTY(QString sourceBase READ sourceBase NOTIFY contentChanged)

public:
    explicit OriginalPreview(QObject *parent = nullptr);
    ~OriginalPreview() override;

    QVariant data() const;
    void setData(const QVariant &data);
    int kind() const { return m_kind; }
    void setKind(int kind);
    QString content() const { return m_content; }
    QString message() const { return m_message; }
    QString text() const { return m_text; }
    QVariantList pageSizes() const { return m_pageSizes; }
    QString sourceBase() const { return m_sourceBase; }

    // The provider's name ("originalpreview"); prepareEngine() installs it.
    static QString providerName();
    static QQuickAsyncImageProvider *makeImageProvider();

Q_SIGNALS:
    void dataChanged();
    void kindChanged();
    void contentChanged();

private:
    void rebuild();
    // The document was refused by a page's drawing: `sentence` shows instead of the pages.
    void refuse(const QString &sentence);
    void show(const QString &content, const QString &message = {});

    std::optional<QByteArray> m_data;
    int m_kind = 0;
    QString m_content = QStringLiteral("message");
    QString m_message;
    QString m_text;
    QVariantList m_pageSizes;
    QString m_sourceBase;
    std::shared_ptr<PreviewDocument> m_document;
    quint64 m_generation = 0;
};

} // namespace orvu::ui

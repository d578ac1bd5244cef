#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QRawFont;
class QTextLine;

namespace orvu::pdf {

// Writes a PDF of laid-out text lines, in memory and without document information.
//
// Each line is written twice. What the reader sees are the shaped glyphs of the layout, drawn
// as outlines (colour glyphs such as emoji as images), whatever font the layout fell back to
// for a script. What a reader extracts is an invisible text layer that holds the line's own
// characters in logical order, one user-perceived character at a time, placed over the glyphs
// that show it: ligatures, conjuncts, reordered vowel signs, joined Arabic letters, emoji
// sequences and characters that no installed font can draw all come back as the characters
// of the text.
class PdfTypesetter
{
public:
    // `pageSize` in points; the layout's unit must be the point (a 72-dpi layout device).
    // `textSize` is the point size of the text layer's characters.
    PdfTypesetter(QSizeF pageSize, double textSize);

    // Starts a new page; the lines added next go on it.
    void beginPage();

    // Adds `line` of a layout over `text` with the line's top-left corner at `topLeft` (points,
    // from the top-left corner of the page). The layout's lines must be positioned at 0, 0.
    void addLine(const QTextLine &line, const QString &text, QPointF topLeft);

    int pageCount() const { return int(m_pages.size()); }

    // The document; empty when no page was begun.
    QByteArray finish();

private:
    struct Page
    {
        QByteArray drawing;   // glyphs, in a coordinate system with its origin at the top left
        QByteArray textLayer; // invisible text, in the page's own coordinates
    };

    // The object number of the form that draws `glyph` of `font`, or 0 when it draws nothing.
    int glyphForm(const QRawFont &font, quint32 glyph);
    // The text-layer font and code that stand for `cluster`.
    std::pair<int, int> clusterCode(const QString &cluster);
    void addText(const QString &cluster, double left, double width, double baseline, double size);

    int addObject(QByteArray body);
    int addStream(const QByteArray &data, const QByteArray &dictionary = {});

    QSizeF m_pageSize;
    double m_textSize;
    QList<QByteArray> m_objects; // bodies; object number = index + 1
    QList<Page> m_pages;
    QHash<QString, int> m_glyphForms;       // font key and glyph index -> form object (0: blank)
    QHash<QString, int> m_clusterCodes;     // cluster -> font index * 256 + code
    QList<QStringList> m_textLayerFonts;    // the clusters of each text-layer font, by code
    int m_currentTextFont = -1;
};

// `pdf` without its document information: the trailer no longer points at an information
// dictionary and that dictionary's entries (producer, dates) are blanked in place, so every byte
// offset of the file stays valid. Returns `pdf` unchanged when it carries none, and nothing when
// it does but its structure is not the plain one (a cross-reference table, no object streams)
// written by Qt's PDF writer.
QByteArray withoutDocumentInformation(const QByteArray &pdf);

} // namespace orvu::pdf

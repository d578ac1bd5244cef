#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

namespace orvu::ui {

// The symbol table: the icon names the model and the views use (the names of the original symbol
// set, such as "doc.text" or "chart.xyaxis.line") mapped to glyphs of the bundled Material Icons
// font. Every view draws an icon through `Symbol { name: … }` (kit/Symbol.qml), which asks this
// table; a new icon name is added here, in Symbols.cpp, and nowhere else. A few names have no
// fitting glyph in the font: those are drawn as paths (SymbolPainting in PathPainting.h), and the
// table gives them no glyph.
class Symbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The glyph (one character of the "Material Icons" family) for a symbol name; an unknown
    // name gives the outlined question mark, so a missing entry shows instead of vanishing; a
    // drawn name gives an empty text.
    Q_INVOKABLE static QString glyph(const QString &name);
    // Whether the table knows the name.
    Q_INVOKABLE static bool has(const QString &name);
    // Whether the name is drawn as a path rather than shown as a glyph.
    Q_INVOKABLE static bool drawn(const QString &name);
    // Every name in the table, sorted.
    Q_INVOKABLE static QStringList names();
    // The Material Icons code point behind a name (0 when unknown or drawn).
    static char32_t codePoint(const QString &name);
    // The code point shown for unknown names.
    static char32_t unknownCodePoint();
};

} // namespace orvu::ui

#include "Symbols.h"

#include <QHash>

#include <algorithm>

namespace orvu::ui {

namespace {

// Symbol name → Material Icons code point (the Material Icons name in the comment).
const QHash<QString, char32_t> &table()
{
    static const QHash<QString, char32_t> entries{
        {QStringLiteral("arrow.down"), 0xe5db},              // arrow_downward
        {QStringLiteral("arrow.down.doc"), 0xe2c4},          // file_download
        {QStringLiteral("arrow.left.arrow.right"), 0xe915},  // compare_arrows
        {QStringLiteral("arrow.right"), 0xe5c8},             // arrow_forward
        {QStringLiteral("arrow.up.right"), 0xf1e1},          // north_east
        {QStringLiteral("bubble.left"), 0xe0cb},             // chat_bubble_outline
        {QStringLiteral("chart.bar"), 0xe26b},               // bar_chart
        {QStringLiteral("chart.xyaxis.line"), 0xe6e1},       // show_chart
        {QStringLiteral("checklist"), 0xe6b1},               // checklist
        {QStringLiteral("checkmark"), 0xe5ca},               // check
        {QStringLiteral("checkmark.circle"), 0xe92d},        // check_circle_outline
        {QStringLiteral("checkmark.shield"), 0xe8e8},        // verified_user
        {QStringLiteral("checkmark.square.fill"), 0xe834},   // check_box
        {QStringLiteral("chevron.down"), 0xe5cf},            // expand_more
        {QStringLiteral("chevron.right"), 0xe5cc},           // chevron_right
        {QStringLiteral("circle.dashed"), 0xe917},           // donut_large
        {QStringLiteral("circle.grid.2x2"), 0xe9b0},         // grid_view
        {QStringLiteral("circle.lefthalf.filled"), 0xeb37},  // contrast
        {QStringLiteral("clock.arrow.circlepath"), 0xe889},  // history
        {QStringLiteral("cpu"), 0xe322},                     // memory
        {QStringLiteral("cross.case"), 0xf109},              // medical_services
        {QStringLiteral("diamond"), 0xead5},                 // diamond
        {QStringLiteral("doc.text"), 0xe873},                // description
        {QStringLiteral("drop"), 0xe798},                    // water_drop
        {QStringLiteral("ellipsis"), 0xe5d3},                // more_horiz
        {QStringLiteral("exclamationmark.circle"), 0xe001},  // error_outline
        {QStringLiteral("exclamationmark.shield"), 0xf014},  // gpp_maybe
        {QStringLiteral("figure.run"), 0xe566},              // directions_run
        {QStringLiteral("figure.walk"), 0xe536},             // directions_walk
        {QStringLiteral("gauge.with.dots.needle.33percent"), 0xe9e4}, // speed
        {QStringLiteral("heart"), 0xe87e},                   // favorite_border
        {QStringLiteral("leaf"), 0xea35},                    // eco
        {QStringLiteral("list.bullet.rectangle"), 0xe241},   // format_list_bulleted
        {QStringLiteral("lock"), 0xe897},                    // lock
        {QStringLiteral("magnifyingglass"), 0xe8b6},         // search
        {QStringLiteral("moon"), 0xe51c},                    // dark_mode
        {QStringLiteral("person.2"), 0xe7ef},                // group
        {QStringLiteral("person.text.rectangle"), 0xea67},   // badge
        {QStringLiteral("pills"), 0xf033},                   // medication
        {QStringLiteral("plus"), 0xe145},                    // add
        {QStringLiteral("ruler"), 0xe41c},                   // straighten
        {QStringLiteral("scalemass"), 0xf039},               // monitor_weight
        {QStringLiteral("shield"), 0xe9e0},                  // shield
        {QStringLiteral("square"), 0xe835},                  // check_box_outline_blank
        {QStringLiteral("sun.max"), 0xe518},                 // light_mode
        {QStringLiteral("tablecells"), 0xe265},              // table_chart
        {QStringLiteral("text.book.closed"), 0xea19},        // menu_book
        {QStringLiteral("text.viewfinder"), 0xe5fa},         // document_scanner
        {QStringLiteral("waveform.path.ecg"), 0xeaa2},       // monitor_heart
    };
    return entries;
}

// Names the icon font has no glyph of their own for, drawn as paths instead (SymbolPainting).
const QStringList &drawnNames()
{
    static const QStringList names{
        // Two points joined by a curve; the font's nearest glyphs are the line chart's.
        QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"),
    };
    return names;
}

} // namespace

char32_t Symbols::unknownCodePoint()
{
    return 0xe8fd; // help_outline
}

char32_t Symbols::codePoint(const QString &name)
{
    return table().value(name, 0);
}

QString Symbols::glyph(const QString &name)
{
    if (drawn(name))
        return {};
    const char32_t code = table().value(name, unknownCodePoint());
    return QString::fromUcs4(&code, 1);
}

bool Symbols::has(const QString &name)
{
    return table().contains(name) || drawn(name);
}

bool Symbols::drawn(const QString &name)
{
    return drawnNames().contains(name);
}

QStringList Symbols::names()
{
    QStringList result = table().keys() + drawnNames();
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace orvu::ui

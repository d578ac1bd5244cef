#pragma once

#include <QFont>
#include <QObject>
#include <QQmlEngine>

namespace orvu::ui {

// One text style of the views: size in points, weight, monospaced or not, tracking (letter
// spacing in points) and extra points between wrapped lines. KitText takes one as `textStyle`.
class TextStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Text styles come from Units.")

    Q_PROPERTY(qreal size MEMBER m_size CONSTANT)
    Q_PROPERTY(int weight MEMBER m_weight CONSTANT)
    Q_PROPERTY(bool mono MEMBER m_mono CONSTANT)
    Q_PROPERTY(qreal tracking MEMBER m_tracking CONSTANT)
    Q_PROPERTY(qreal lineSpacing MEMBER m_lineSpacing CONSTANT)

public:
    TextStyle(qreal size, int weight, bool mono, qreal tracking, qreal lineSpacing, QObject *parent)
        : QObject(parent)
        , m_size(size)
        , m_weight(weight)
        , m_mono(mono)
        , m_tracking(tracking)
        , m_lineSpacing(lineSpacing)
    {
    }

    qreal size() const { return m_size; }
    int weight() const { return m_weight; }
    bool mono() const { return m_mono; }
    qreal tracking() const { return m_tracking; }
    qreal lineSpacing() const { return m_lineSpacing; }

private:
    qreal m_size;
    int m_weight;
    bool m_mono;
    qreal m_tracking;
    qreal m_lineSpacing;
};

// The measures of the views in one place (the QML singleton "Units"): spacings, corner radii,
// animation lengths and the named text styles. Sizes are in points. The durations are 0 while
// the theme's reduced-motion switch is on; `changed` fires when it flips. What depends on the skin
// (the card's radius) stays with the theme.
class Units : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Spacing steps.
    Q_PROPERTY(int hairSpacing READ hairSpacing CONSTANT)     // 2
    Q_PROPERTY(int tinySpacing READ tinySpacing CONSTANT)     // 4
    Q_PROPERTY(int smallSpacing READ smallSpacing CONSTANT)   // 8
    Q_PROPERTY(int mediumSpacing READ mediumSpacing CONSTANT) // 12
    Q_PROPERTY(int largeSpacing READ largeSpacing CONSTANT)   // 16
    // A section screen's vertical stack and the page header's row.
    Q_PROPERTY(int screenSpacing READ screenSpacing CONSTANT) // 24
    // A card's padding unless its screen says otherwise.
    Q_PROPERTY(int cardPadding READ cardPadding CONSTANT) // 20
    // A sheet's inner margin on all four sides.
    Q_PROPERTY(int sheetMargin READ sheetMargin CONSTANT) // 28
    // The least room a sheet keeps to the menu bar and the window's edges.
    Q_PROPERTY(int sheetEdgeMargin READ sheetEdgeMargin CONSTANT) // 16
    // The window's floating panel: margin to the window edge, its corner radius, the sidebar's
    // width and the top bar's height.
    Q_PROPERTY(int panelMargin READ panelMargin CONSTANT)   // 22
    Q_PROPERTY(int panelRadius READ panelRadius CONSTANT)   // 28
    Q_PROPERTY(int sidebarWidth READ sidebarWidth CONSTANT) // 224
    Q_PROPERTY(int topBarHeight READ topBarHeight CONSTANT) // 57
    // The window's menu bar: the least height of its strip.
    Q_PROPERTY(int menuBarHeight READ menuBarHeight CONSTANT) // 26

    // Corner radii of the kit's controls.
    Q_PROPERTY(int buttonRadius READ buttonRadius CONSTANT)        // 9: secondary and danger buttons
    Q_PROPERTY(int primaryButtonRadius READ primaryButtonRadius CONSTANT) // 10: primary and light
    Q_PROPERTY(int fieldRadius READ fieldRadius CONSTANT)          // 11: the search field, bar buttons
    Q_PROPERTY(int toastRadius READ toastRadius CONSTANT)          // 12
    Q_PROPERTY(int tileRadius READ tileRadius CONSTANT)            // 14: status tiles, picker tiles
    Q_PROPERTY(int focusRingWidth READ focusRingWidth CONSTANT)    // 2

    // Animation lengths in milliseconds.
    Q_PROPERTY(int shortDuration READ shortDuration NOTIFY changed)  // 160: sheets, small changes
    Q_PROPERTY(int fadeDuration READ fadeDuration NOTIFY changed)    // 200: covers
    Q_PROPERTY(int toastDuration READ toastDuration NOTIFY changed)  // 220: the toast's move

    // Text styles.
    // Screen kicker: 11 semibold monospaced, tracking 1.25.
    Q_PROPERTY(orvu::ui::TextStyle *pageKicker READ pageKicker CONSTANT)
    // Sheet kicker: 11 semibold monospaced, tracking 1.
    Q_PROPERTY(orvu::ui::TextStyle *sheetKicker READ sheetKicker CONSTANT)
    // Captions, column headings, status words and details: 11 medium monospaced, tracking 0.7.
    Q_PROPERTY(orvu::ui::TextStyle *caption READ caption CONSTANT)
    // Explanations and list texts: 11 regular, line spacing 3.
    Q_PROPERTY(orvu::ui::TextStyle *body READ body CONSTANT)
    // A page header's description: 12 regular, line spacing 3.
    Q_PROPERTY(orvu::ui::TextStyle *description READ description CONSTANT)
    // Item titles and button labels: 11 semibold.
    Q_PROPERTY(orvu::ui::TextStyle *label READ label CONSTANT)
    // Short messages (the toast): 11 medium.
    Q_PROPERTY(orvu::ui::TextStyle *emphasis READ emphasis CONSTANT)
    // A card's heading: 16 semibold, tracking -0.35.
    Q_PROPERTY(orvu::ui::TextStyle *sectionTitle READ sectionTitle CONSTANT)
    // Sheet and empty-state titles: 24 semibold, tracking -0.8.
    Q_PROPERTY(orvu::ui::TextStyle *sheetTitle READ sheetTitle CONSTANT)
    // Screen titles: 34 semibold, tracking -1.65.
    Q_PROPERTY(orvu::ui::TextStyle *screenTitle READ screenTitle CONSTANT)

public:
    static Units *instance();
    static Units *create(QQmlEngine *, QJSEngine *);

    int hairSpacing() const { return 2; }
    int tinySpacing() const { return 4; }
    int smallSpacing() const { return 8; }
    int mediumSpacing() const { return 12; }
    int largeSpacing() const { return 16; }
    int screenSpacing() const { return 24; }
    int cardPadding() const { return 20; }
    int sheetMargin() const { return 28; }
    int sheetEdgeMargin() const { return 16; }
    int panelMargin() const { return 22; }
    int panelRadius() const { return 28; }
    int sidebarWidth() const { return 224; }
    int topBarHeight() const { return 57; }
    int menuBarHeight() const { return 26; }
    int buttonRadius() const { return 9; }
    int primaryButtonRadius() const { return 10; }
    int fieldRadius() const { return 11; }
    int toastRadius() const { return 12; }
    int tileRadius() const { return 14; }
    int focusRingWidth() const { return 2; }

    int shortDuration() const;
    int fadeDuration() const;
    int toastDuration() const;

    TextStyle *pageKicker() const { return m_pageKicker; }
    TextStyle *sheetKicker() const { return m_sheetKicker; }
    TextStyle *caption() const { return m_caption; }
    TextStyle *body() const { return m_body; }
    TextStyle *description() const { return m_description; }
    TextStyle *label() const { return m_label; }
    TextStyle *emphasis() const { return m_emphasis; }
    TextStyle *sectionTitle() const { return m_sectionTitle; }
    TextStyle *sheetTitle() const { return m_sheetTitle; }
    TextStyle *screenTitle() const { return m_screenTitle; }

Q_SIGNALS:
    void changed();

private:
    explicit Units(QObject *parent = nullptr);

    TextStyle *m_pageKicker;
    TextStyle *m_sheetKicker;
    TextStyle *m_caption;
    TextStyle *m_body;
    TextStyle *m_description;
    TextStyle *m_label;
    TextStyle *m_emphasis;
    TextStyle *m_sectionTitle;
    TextStyle *m_sheetTitle;
    TextStyle *m_screenTitle;
};

} // namespace orvu::ui

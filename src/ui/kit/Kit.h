#pragma once

#include <QStringList>

class QQmlEngine;

namespace orvu::ui {

// The application id: the name of the installed desktop entry (data/org.orvu.Orvu.desktop) and
// of the icon.
inline constexpr const char *applicationId = "org.orvu.Orvu";

// Once per process, before the application object: the desktop's fonts are read without the
// compressed web-font files (WOFF, WOFF2). Some font packages install a family in those forms
// beside its TrueType one, and a text in that family then unpacks one on every start. Leaves the
// desktop's font configuration as it is when that cannot be done.
void leaveOutWebFontFiles();

// Once per process, after the application object exists and before any QML is made: loads the
// bundled fonts and opens each weight the views use, makes Inter the application font, sets the
// application id, starts following the desktop's colour scheme and puts the keyboard's rules
// (KeyboardFocus.h) in place for every window. Returns false when a bundled font could not be
// loaded.
bool prepareApplication();

// Gives every window, shown or not, the application's icon, unless the application has one
// already. Its picture is an SVG: the icon engine that reads it is a plugin loaded on first use,
// and the window system is handed the picture drawn at four sizes, so the application window asks
// for it after its first frame rather than before.
void giveWindowsTheIcon();

// For every engine that loads the module "Orvu": adds the module's import path and the image
// providers the kit needs, pins the Basic Quick Controls style (so no platform style brings its
// own hover, focus or disabled look), and refuses the engine all network access (only qrc:, file:
// and data: URLs load; see LocalOnlyNetwork.h). Call before the engine loads anything.
void prepareEngine(QQmlEngine &engine);

// Applies the accessibility switches given on a command line ("--reduce-transparency",
// "--reduce-motion", "--increase-contrast") to the theme; returns the other arguments.
QStringList applyAccessibilityArguments(const QStringList &arguments);

} // namespace orvu::ui

#pragma once

#include <QString>
#include <QStringView>

// Comparing, keying and capitalising text the way the workspace shows it. Unlike QString's own
// operators these treat canonically equivalent texts as equal and order by code point.
namespace orvu::text {

// `text` in Unicode normalisation form C. Use it for keys of sets and maps whose texts come
// from files, providers or the user, so that "é" typed precomposed and decomposed meet.
QString nfc(const QString &text);

// Whether the two texts are canonically equivalent (equal after NFC normalisation).
bool canonicallyEqual(const QString &a, const QString &b);

// Compares by Unicode scalar values (code points), not UTF-16 units: U+FF5E sorts before
// U+1F600 although its unit is larger than the high surrogate. Negative, zero or positive.
// Texts are compared as stored (not normalised, case-sensitive).
int compareCodePoints(QStringView a, QStringView b);

// compareCodePoints(a, b) < 0: a strict weak order for std::sort and std::stable_sort.
inline bool codePointLess(QStringView a, QStringView b) { return compareCodePoints(a, b) < 0; }

// Word capitalisation of marker names: every letter that follows the start of the text or a
// character that is not a letter becomes upper case, every letter that follows a letter lower
// case ("HbA1c" -> "Hba1C", "25-OH vitamin D" -> "25-Oh Vitamin D"). Combining marks belong to
// the letter before them and do not start a new word; characters without case stay as they are.
QString capitalized(const QString &text);

} // namespace orvu::text

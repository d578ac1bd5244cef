#pragma once

#include <QStringView>

// How the history builders tell a name written in capitals (HistoryNames.cpp): the name
// normalisation and the builds' name cache (HistoryNameCache.h) ask it alike. Internal to the
// history builders.
namespace orvu::history::detail {

// A name of one word of two to five capital letters, digits allowed ("DALY", "QALY", "HOMA2").
bool isCapitalWord(QStringView name);

} // namespace orvu::history::detail

#include "HealthDataSheetImporterPeople.h"

#include <QHashFunctions>

#include <initializer_list>
#include <utility>

namespace orvu::HealthDataSheetImporter::columns {

namespace {

bool isOneOf(const QString &word, std::initializer_list<const char *> members)
{
    for (const char *member : members) {
        if (word == QLatin1StringView(member))
            return true;
    }
    return false;
}

// Words that name a person whatever stands beside them, also written as one word.
bool isPersonWord(const QString &word)
{
    return isOneOf(word, {"patient", "participant", "person", "member", "client", "user", "mrn", "ptid", "pid",
                          "subjid", "usubjid", "individual", "respondent", "patientid", "participantid", "personid",
                          "memberid", "clientid", "userid", "subjectid", "username", "patientname", "fullname"});
}

// Words that make a person's word an identifier of one.
bool isIdentifierWord(const QString &word)
{
    return isOneOf(word, {"id", "ids", "#", "no", "nr", "number", "num", "code", "key", "identifier"});
}

// Words that make a person's word a name.
bool isNameWord(const QString &word)
{
    return isOneOf(word, {"full", "first", "last", "given", "family", "initials", "surname"});
}

bool namesBirthOrDeath(const QStringList &words)
{
    for (const QString &word : words) {
        if (isOneOf(word, {"birth", "death", "dob", "born", "birthdate", "birthday", "deathdate"}))
            return true;
    }
    return false;
}

} // namespace

QStringList headerWords(QStringView header)
{
    QStringList words;
    QString word;
    const auto finish = [&] {
        if (!word.isEmpty())
            words.append(std::exchange(word, QString()).toLower());
    };
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QChar c = header[i];
        if (c == QLatin1Char('#')) {
            finish();
            words.append(QStringLiteral("#"));
            continue;
        }
        if (!c.isLetterOrNumber()) {
            finish();
            continue;
        }
        if (c.isUpper() && !word.isEmpty()) {
            const QChar previous = header[i - 1];
            const bool nextIsLower = i + 1 < header.size() && header[i + 1].isLower();
            if (previous.isLower() || previous.isDigit() || (previous.isUpper() && nextIsLower))
                finish();
        }
        word.append(c);
    }
    finish();
    return words;
}

PersonRole personRole(const QStringList &words)
{
    if (words.isEmpty())
        return PersonRole::none;
    bool person = false;
    bool subjectOrName = false;
    bool identifier = false;
    bool other = false;
    for (const QString &word : words) {
        if (isPersonWord(word))
            person = true;
        else if (word == QLatin1StringView("subject") || word == QLatin1StringView("name"))
            subjectOrName = true;
        else if (isIdentifierWord(word))
            identifier = true;
        else if (!isNameWord(word))
            other = true;
    }
    if (!other && person)
        return PersonRole::named;
    if (!other && subjectOrName)
        return identifier ? PersonRole::named : PersonRole::namedUnlessGrouping;

    // A bare identifier; row numbers ("#", "No", "Index") name rows, not people.
    if (words.size() == 1 && isOneOf(words.first(), {"id", "ids", "key", "identifier"}))
        return PersonRole::identifier;

    const QString joined = words.join(QLatin1Char(' '));
    if (isOneOf(joined, {"sex", "gender", "biological sex", "ssn", "dob", "birthdate", "birthday", "birth date",
                         "date of birth", "birth year", "year of birth"}))
        return PersonRole::attribute;
    return PersonRole::none;
}

bool isIdentifierHeader(const QStringList &words)
{
    if (words.isEmpty())
        return false;
    const QString &last = words.constLast();
    if (last == QLatin1StringView("id") || last == QLatin1StringView("ids") || last == QLatin1StringView("#"))
        return true;
    return words.size() == 1
        && isOneOf(last, {"key", "identifier", "no", "nr", "index", "row"});
}

bool namesDateOrTime(const QStringList &words)
{
    if (words.isEmpty() || namesBirthOrDeath(words))
        return false;
    const QString joined = words.join(QString());
    for (const char *ending : {"date", "day", "time", "timestamp", "hour", "minute"}) {
        if (joined.endsWith(QLatin1StringView(ending)))
            return true;
    }
    return isOneOf(words.first(), {"date", "time", "datetime", "timestamp", "day"});
}

int PeopleEvidence::column(const QString &header, PersonRole role)
{
    const QString key = QString::number(int(role)) + QLatin1Char(':') + headerWords(header).join(QLatin1Char(' '));
    const auto found = m_byKey.constFind(key);
    if (found != m_byKey.constEnd())
        return *found;
    Column column;
    column.header = header;
    column.key = key;
    column.role = role;
    m_columns.append(std::move(column));
    m_byKey.insert(key, int(m_columns.size() - 1));
    return int(m_columns.size() - 1);
}

void PeopleEvidence::note(int index, QStringView value, const QList<Observation> &observations)
{
    Column &column = m_columns[index];
    // Rows of one person usually follow each other: a named column's repeated value adds nothing.
    if (column.role == PersonRole::named && value == column.lastValue)
        return;
    const size_t hash = qHash(value);
    column.values.insert(hash);
    if (column.role == PersonRole::named)
        column.lastValue = value.toString();
    switch (column.role) {
    case PersonRole::namedUnlessGrouping:
        if (column.markerShared)
            break;
        for (const Observation &observation : observations) {
            const auto owner = column.markerOwners.constFind(observation.marker);
            if (owner == column.markerOwners.constEnd()) {
                column.markerOwners.insert(observation.marker, hash);
            } else if (*owner != hash) {
                column.markerShared = true;
                column.markerOwners = {};
                break;
            }
        }
        break;
    case PersonRole::identifier:
        if (column.conflict)
            break;
        for (const Observation &observation : observations) {
            const size_t key = qHashMulti(0, observation.marker, observation.date);
            const auto reading = column.readings.constFind(key);
            if (reading == column.readings.constEnd()) {
                column.readings.insert(key, Column::Reading{hash, observation.value});
            } else if (reading->identifier != hash && reading->value != observation.value) {
                column.conflict = true;
                column.readings = {};
                break;
            }
        }
        break;
    case PersonRole::attribute:
        if (!column.firstAttribute)
            column.firstAttribute = hash;
        else if (*column.firstAttribute != hash)
            m_attributeVaries = true;
        break;
    case PersonRole::named:
    case PersonRole::none:
        break;
    }
}

void PeopleEvidence::noteUnread(int index, QStringView value)
{
    Column &column = m_columns[index];
    if (holdsPeople(column))
        column.values.insert(qHash(value));
}

bool PeopleEvidence::holdsPeople(int index) const
{
    return holdsPeople(m_columns.at(index));
}

bool PeopleEvidence::holdsPeople(const Column &column) const
{
    switch (column.role) {
    case PersonRole::named:
        return true;
    case PersonRole::namedUnlessGrouping:
        return column.markerShared;
    case PersonRole::identifier:
        return column.conflict || m_attributeVaries;
    case PersonRole::attribute:
    case PersonRole::none:
        return false;
    }
    return false;
}

std::optional<HealthDataSheetImportError> PeopleEvidence::refusal() const
{
    for (const Column &column : m_columns) {
        if (column.values.size() > 1 && holdsPeople(column))
            return HealthDataSheetImportError::manyPeople(column.header, column.values.size());
    }
    return std::nullopt;
}

} // namespace orvu::HealthDataSheetImporter::columns

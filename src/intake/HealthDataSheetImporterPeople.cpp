#include "HealthDataSheetImporterPeople.h"

#include "SheetCells.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace orvu::HealthDataSheetImporter::columns {

namespace {

// Whether `word` is one of `members` (UTF-8).
bool isOneOf(const QString &word, std::initializer_list<const char *> members)
{
    for (const char *member : members) {
        const QLatin1StringView bytes(member);
        const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; });
        if (ascii ? word == bytes : word == QString::fromUtf8(member))
            return true;
    }
    return false;
}

// Words that name a person whatever stands beside them, also written as one word, in English,
// German, French, Italian, Spanish and Portuguese (compared without accents).
bool isPersonWord(const QString &word)
{
    return isOneOf(word, {"patient", "participant", "person", "member", "client", "user", "mrn", "ptid", "pid",
                          "subjid", "usubjid", "individual", "respondent",
                          // German
                          "patientin", "teilnehmer", "teilnehmerin", "proband", "probandin", "mitglied", "benutzer",
                          "nutzer", "kunde", "kundin", "versicherter",
                          // French
                          "patiente", "participante", "personne", "membre", "utilisateur", "utilisatrice", "cliente",
                          "usager",
                          // Italian
                          "paziente", "partecipante", "persona", "membro", "utente",
                          // Spanish and Portuguese
                          "paciente", "usuario", "miembro", "pessoa", "utilizador"});
}

// Words that name a person only beside an identifier or a name word ("Pt ID", "PtNo"): alone,
// "PT" is a laboratory test (prothrombin time).
bool isPersonAbbreviation(const QString &word)
{
    return isOneOf(word, {"pt", "pat", "subj"});
}

// Words that make a person's word an identifier of one.
bool isIdentifierWord(const QString &word)
{
    return isOneOf(word, {"id", "ids", "#", "no", "nr", "number", "num", "code", "key", "identifier",
                          // German, French, Italian, Spanish, Portuguese
                          "nummer", "kennung", "kennnummer", "numero", "identifiant", "codice", "identificativo",
                          "codigo", "identificador", "n", "nº", "n°"});
}

// Words that name a person's name, alone or beside a person's word ("Surname", "Apellidos").
bool isPersonalNameWord(const QString &word)
{
    return isOneOf(word, {"surname", "surnames", "forename", "vorname", "nachname", "familienname", "prenom",
                          "cognome", "apellido", "apellidos", "sobrenome", "fullname", "firstname", "lastname"});
}

// Words that, beside "name", make it a person's name ("Full name", "First name").
bool isNameWord(const QString &word)
{
    return isOneOf(word, {"full", "first", "last", "given", "family", "middle", "maiden", "initials"});
}

// Words that name a subject or a name: a person, unless the values only group the markers.
bool isSubjectOrNameWord(const QString &word)
{
    return isOneOf(word, {"subject", "name", "names", "sujet", "soggetto", "sujeto", "sujeito", "nom", "nome",
                          "nombre"});
}

// The words that join the others in a phrase of the six languages ("Nombre del paciente", "Nom du
// patient", "Number of the participant", "Patient's name"): they say nothing themselves.
bool isFunctionWord(const QString &word)
{
    return isOneOf(word, {"de", "del", "do", "du", "des", "of", "s", "the", "da", "di", "dos", "das", "dei", "degli",
                          "della", "dello", "d", "der", "die", "le", "la", "les", "l", "el", "los", "las", "lo",
                          "il", "a", "o"});
}

// A compound of a person's word and an identity or a name ("Patientennummer", "patientid",
// "Kundennummer", "Versichertennummer"), or a person's word declined ("Patienten"): the person's
// word and the identity or name word (empty for a declined word alone). Linking letters may
// stand between them (patient-en-nummer, kunde-n-nummer).
std::optional<std::pair<QString, QString>> splitCompound(const QString &word)
{
    static const char *const stems[] = {"patient", "participant", "person", "member", "client", "user", "subject",
                                        "teilnehmer", "proband", "mitglied", "benutzer", "nutzer", "kunde",
                                        "versichert", "paziente", "paciente", "usuario"};
    for (const char *stem : stems) {
        const QLatin1StringView start(stem);
        if (word.size() <= start.size() || !word.startsWith(start))
            continue;
        for (const char *link : {"", "en", "n", "s", "e", "in", "innen", "es"}) {
            const qsizetype at = start.size() + qsizetype(std::strlen(link));
            if (at > word.size() || !QStringView(word).sliced(start.size()).startsWith(QLatin1StringView(link)))
                continue;
            const QString rest = word.sliced(at);
            if (rest.isEmpty()) {
                if (*link != '\0')
                    return std::make_pair(QString::fromLatin1(stem), QString());
                continue;
            }
            if (isIdentifierWord(rest) || isSubjectOrNameWord(rest) || isPersonalNameWord(rest))
                return std::make_pair(QString::fromLatin1(stem), rest);
        }
    }
    return std::nullopt;
}

bool namesBirthOrDeath(const QStringList &words)
{
    for (const QString &word : words) {
        if (isOneOf(word, {"birth", "death", "dob", "born", "birthdate", "birthday", "deathdate", "geburtsdatum",
                           "geburtstag", "naissance", "nascita", "nacimiento", "nascimento"}))
            return true;
    }
    return false;
}

// A header's words with the function words set aside and the compounds of a person's word split
// ("Patienten-ID" and "Patientennummer" give a person's word and an identity word).
QStringList meaningfulWords(const QStringList &words)
{
    QStringList result;
    for (const QString &word : words) {
        if (isFunctionWord(word))
            continue;
        if (const auto parts = splitCompound(word)) {
            // A declined word alone ("Teilnehmers", "Patients") may count people: it names a
            // person only beside an identity or a name, as an abbreviation does.
            result.append(parts->first == QLatin1StringView("subject") ? QStringLiteral("subject")
                          : parts->second.isEmpty()                      ? QStringLiteral("pt")
                                                                         : QStringLiteral("person"));
            if (!parts->second.isEmpty())
                result.append(parts->second);
            continue;
        }
        result.append(word);
    }
    return result;
}

} // namespace

QStringList headerWords(QStringView header)
{
    QStringList words;
    QString word;
    const auto finish = [&] {
        if (!word.isEmpty())
            words.append(cells::withoutAccents(std::exchange(word, QString()).toLower()));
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

PersonRole personRole(const QStringList &header)
{
    const QStringList words = meaningfulWords(header);
    if (words.isEmpty())
        return PersonRole::none;
    bool person = false;
    bool abbreviation = false;
    bool subjectOrName = false;
    bool identifier = false;
    bool personalName = false;
    bool nameWord = false;
    bool other = false;
    for (const QString &word : words) {
        if (isPersonWord(word))
            person = true;
        else if (isPersonAbbreviation(word))
            abbreviation = true;
        else if (isSubjectOrNameWord(word))
            subjectOrName = true;
        else if (isIdentifierWord(word))
            identifier = true;
        else if (isPersonalNameWord(word))
            personalName = true;
        else if (isNameWord(word))
            nameWord = true;
        else
            other = true;
    }
    if (!other && (person || personalName || (abbreviation && (identifier || nameWord || subjectOrName))))
        return PersonRole::named;
    if (!other && subjectOrName)
        return identifier || nameWord ? PersonRole::named : PersonRole::namedUnlessGrouping;

    // A bare identifier; row numbers ("#", "No", "Index") name rows, not people.
    if (words.size() == 1 && isOneOf(words.first(), {"id", "ids", "key", "identifier"}))
        return PersonRole::identifier;

    const QString joined = header.join(QLatin1Char(' '));
    if (isOneOf(joined, {"sex", "gender", "biological sex", "ssn", "dob", "birthdate", "birthday", "birth date",
                         "date of birth", "birth year", "year of birth", "geschlecht", "geburtsdatum", "sexe",
                         "genre", "date de naissance", "sesso", "genere", "data di nascita", "sexo", "genero",
                         "fecha de nacimiento", "data de nascimento"}))
        return PersonRole::attribute;
    return PersonRole::none;
}

bool isIdentifierHeader(const QStringList &words)
{
    if (words.isEmpty())
        return false;
    const QString &last = words.constLast();
    if (isOneOf(last, {"id", "ids", "#", "nr", "nummer", "numero", "identifiant", "identificativo", "identificador"}))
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
    // Clinical databases' abbreviations as a last word: "DeviceDtTm", "ReadingDt", "VisitDtm".
    if (isOneOf(words.constLast(), {"dt", "tm", "dttm", "dtm"}))
        return true;
    // The same words in German, French, Italian, Spanish and Portuguese.
    if (isOneOf(words.first(), {"datum", "zeit", "uhrzeit", "zeitpunkt", "tag", "jour", "heure", "data", "ora",
                                "giorno", "fecha", "hora", "dia"}))
        return true;
    return isOneOf(words.first(), {"date", "time", "datetime", "timestamp", "day"});
}

int PeopleEvidence::column(const QString &header, PersonRole role, const QString &sheet)
{
    const QString key = QString::number(int(role)) + QLatin1Char(':') + headerWords(header).join(QLatin1Char(' '));
    const auto found = m_byKey.constFind(key);
    if (found != m_byKey.constEnd()) {
        QStringList &sheets = m_columns[*found].sheets;
        if (!sheets.contains(sheet))
            sheets.append(sheet);
        return *found;
    }
    Column column;
    column.header = header;
    column.key = key;
    column.role = role;
    column.sheets = {sheet};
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
    const size_t hash = cells::foldedHash(value);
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
    case PersonRole::byRows:
        ++column.rowsNoted;
        if (column.runs == 0 || hash != column.lastHash)
            ++column.runs;
        column.lastHash = hash;
        if (column.repeatsBlocks)
            break;
        noteBlock(column, hash, observations);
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

void PeopleEvidence::noteBlock(Column &column, size_t hash, const QList<Observation> &observations)
{
    // A block that repeats another is one of at least this many measures, at least half of them
    // another value's first, one at least with another number: a second person's same days, not
    // an occasional second reading.
    constexpr qint64 blockMeasures = 3;
    Column::Block &block = column.blocks[hash];
    for (const Observation &observation : observations) {
        const size_t key = qHashMulti(0, observation.marker, observation.date);
        ++block.measures;
        const auto reading = column.readings.constFind(key);
        if (reading == column.readings.constEnd()) {
            column.readings.insert(key, Column::Reading{hash, observation.value});
        } else if (reading->identifier != hash) {
            ++block.repeated;
            if (reading->value != observation.value)
                ++block.differing;
        }
    }
    if (block.measures >= blockMeasures && block.repeated * 2 >= block.measures && block.differing > 0) {
        column.repeatsBlocks = true;
        column.readings = {};
        column.blocks = {};
    }
}

void PeopleEvidence::noteUnread(int index, QStringView value)
{
    Column &column = m_columns[index];
    if (holdsPeople(column))
        column.values.insert(cells::foldedHash(value));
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
    case PersonRole::byRows: {
        // Blocks: each value's rows mostly together, and each value on two rows at least.
        const qint64 values = column.values.size();
        return column.repeatsBlocks && column.runs <= 2 * values && values * 2 <= column.rowsNoted;
    }
    case PersonRole::attribute:
    case PersonRole::none:
        return false;
    }
    return false;
}

std::optional<HealthDataSheetImportError> PeopleEvidence::refusal(bool nameSheets) const
{
    for (const Column &column : m_columns) {
        if (column.values.size() > 1 && holdsPeople(column)) {
            const auto error = HealthDataSheetImportError::manyPeople(column.header, column.values.size());
            return nameSheets ? error.inSheets(column.sheets) : error;
        }
    }
    return std::nullopt;
}

} // namespace orvu::HealthDataSheetImporter::columns

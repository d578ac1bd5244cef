#include "XlsxWorkbookReader.h"

#include "XlsxXmlScanner.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace orvu::xlsx {

namespace {

struct Relationship
{
    QString id;
    QString type;
    QString target;
    bool external = false;
};

[[noreturn]] void fail(ReadError::Kind kind = ReadError::Kind::malformed)
{
    throw ReadError(kind);
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString relationshipsPathOf(const QString &partPath)
{
    const qsizetype slash = partPath.lastIndexOf(QLatin1Char('/'));
    return folderOf(partPath) + QStringLiteral("_rels/") + partPath.mid(slash + 1) + QStringLiteral(".rels");
}

bool typeIs(const Relationship &relationship, QLatin1StringView kind)
{
    return relationship.type.endsWith(QLatin1Char('/') + QString(kind));
}

// Reads a part to its end (so that it is checked whole), calling `element` for each start tag.
template<typename Element>
void scanPart(const QByteArray &data, Element element)
{
    XmlScanner xml(data);
    while (xml.next() != XmlScanner::Token::endOfDocument) {
        if (xml.token() == XmlScanner::Token::startElement)
            element(xml);
    }
}

QList<Relationship> parseRelationships(const QByteArray &data)
{
    QList<Relationship> result;
    scanPart(data, [&](XmlScanner &xml) {
        if (xml.name() != "Relationship")
            return;
        Relationship relationship;
        relationship.id = xml.attribute("Id").value_or(QString());
        relationship.type = xml.attribute("Type").value_or(QString());
        relationship.target = xml.attribute("Target").value_or(QString());
        relationship.external =
            xml.attribute("TargetMode").value_or(QString()).compare(QLatin1StringView("External"), Qt::CaseInsensitive) == 0;
        result.append(relationship);
    });
    return result;
}

// Reads the text of an <si> or <is> element whose start tag was just read: plain <t> text, or
// the <t> of each rich-text run; phonetic runs are skipped.
QString readStringItem(XmlScanner &xml)
{
    QString text;
    const int depth = xml.depth();
    for (;;) {
        switch (xml.next()) {
        case XmlScanner::Token::startElement:
            if (xml.nameIs("t"))
                text += xml.readPlainText();
            else if (xml.nameIs("rPh") || xml.nameIs("phoneticPr"))
                xml.skipElement();
            break;
        case XmlScanner::Token::endElement:
            if (xml.depth() < depth)
                return text;
            break;
        case XmlScanner::Token::text:
            break;
        case XmlScanner::Token::endOfDocument:
            fail();
        }
    }
}

// The letters of a cell reference: everything before its first digit.
QByteArrayView referenceLetters(QByteArrayView reference)
{
    qsizetype end = 0;
    while (end < reference.size() && !(reference[end] >= '0' && reference[end] <= '9'))
        ++end;
    return reference.first(end);
}

// Reads letters as a bijective base-26 number, `upper` giving each unit's upper-case code.
template<typename Letters, typename Upper>
std::optional<qint64> base26(const Letters &letters, Upper upper)
{
    qint64 value = 0;
    for (auto unit : letters) {
        const char32_t code = upper(unit);
        if (code < 64)
            return std::nullopt;
        const qint64 digit = qint64(code) - 64;
        if (value > (std::numeric_limits<qint64>::max() - digit) / 26)
            return std::nullopt;
        value = value * 26 + digit;
    }
    return value;
}

std::optional<qint64> columnOfReference(QByteArrayView reference)
{
    const QByteArrayView letters = referenceLetters(reference);
    // Letters are ASCII in any reference a program writes; other text takes the general way.
    for (char c : letters) {
        if (uchar(c) >= 0x80)
            return columnNumber(QString::fromUtf8(letters));
    }
    return base26(letters, [](char c) { return char32_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
}

// The t attribute of a cell as text; the usual types share one copy each (compared as bytes:
// this runs for most cells).
QString cellType(QByteArrayView raw)
{
    static const QString s = QStringLiteral("s"), n = QStringLiteral("n"), b = QStringLiteral("b"),
                         e = QStringLiteral("e"), d = QStringLiteral("d"), str = QStringLiteral("str"),
                         inlineStr = QStringLiteral("inlineStr");
    if (raw.size() == 1) {
        switch (raw[0]) {
        case 's': return s;
        case 'n': return n;
        case 'b': return b;
        case 'e': return e;
        case 'd': return d;
        default: break;
        }
    } else if (XmlScanner::sameBytes(raw, "str")) {
        return str;
    } else if (XmlScanner::sameBytes(raw, "inlineStr")) {
        return inlineStr;
    }
    return QString::fromUtf8(raw);
}

// Reads the cell whose start tag was just read. `previousColumn` is the column of the cell
// before it in the row (0 before the first; none when that cell's reference was unreadable).
// Returns false when the cell lies outside columns 1 to maxColumns; its content is then skipped.
bool readCell(XmlScanner &xml, std::optional<qint64> &previousColumn, qint64 maxColumns, Row &row, Cell &cell)
{
    std::optional<qint64> column;
    const auto reference = xml.rawAttribute("r");
    if (reference && !reference->isEmpty())
        column = columnOfReference(*reference);
    else if (previousColumn && *previousColumn < std::numeric_limits<qint64>::max())
        column = *previousColumn + 1;
    previousColumn = column;
    if (column && *column >= 1)
        row.width = std::max(row.width, std::min(*column, maxColumns));
    if (!column || *column < 1 || *column > maxColumns) {
        xml.skipElement();
        return false;
    }
    cell.column = *column;
    if (const auto type = xml.rawAttribute("t"))
        cell.type = cellType(*type);
    for (;;) {
        switch (xml.next()) {
        case XmlScanner::Token::endElement:
            return true; // </c>
        case XmlScanner::Token::startElement:
            if (xml.nameIs("v"))
                cell.value = xml.readPlainText();
            else if (xml.nameIs("is"))
                cell.inlineString = readStringItem(xml);
            else
                xml.skipElement();
            break;
        case XmlScanner::Token::text:
            break;
        case XmlScanner::Token::endOfDocument:
            fail();
        }
    }
}

} // namespace

const char *ReadError::what() const noexcept
{
    switch (m_kind) {
    case Kind::malformed:
        return "The workbook is not a readable XLSX package.";
    case Kind::tooLarge:
        return "The workbook unpacks to more data than allowed.";
    case Kind::tooManyRows:
        return "A worksheet has more rows than allowed.";
    case Kind::tooManySheets:
        return "The workbook lists more worksheets than allowed.";
    }
    return "";
}

std::optional<qint64> columnNumber(QStringView letters)
{
    return base26(letters, [](QChar c) { return char32_t(c.toUpper().unicode()); });
}

std::optional<QString> resolveTarget(const QString &sourcePath, const QString &target)
{
    QString path = target;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString combined = path.startsWith(QLatin1Char('/')) ? path : folderOf(sourcePath) + path;
    QStringList parts;
    for (const QString &part : combined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1StringView("."))
            continue;
        if (part == QLatin1StringView("..")) {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

WorkbookReader::WorkbookReader(const QByteArray &data, quint64 entryLimit, quint64 inflateBudget)
    : m_entryLimit(entryLimit), m_inflateBudget(inflateBudget)
{
    m_archive.emplace(data);
    if (!m_archive->isOpen())
        fail();
}

WorkbookReader::WorkbookReader(QHash<QString, QByteArray> parts, quint64 entryLimit, quint64 inflateBudget)
    : m_parts(std::move(parts)), m_entryLimit(entryLimit), m_inflateBudget(inflateBudget)
{
}

QByteArray WorkbookReader::readPart(const QString &path, bool required)
{
    const quint64 remaining = m_inflateBudget > m_inflated ? m_inflateBudget - m_inflated : 0;
    const quint64 limit = std::min(m_entryLimit, remaining);
    if (!m_archive) {
        const auto found = m_parts.constFind(path);
        if (found == m_parts.constEnd()) {
            if (required)
                fail();
            return QByteArray();
        }
        if (quint64(found->size()) > limit)
            fail(ReadError::Kind::tooLarge);
        m_inflated += quint64(found->size());
        return *found;
    }
    const qint64 index = m_archive->indexOf(path);
    if (index < 0) {
        if (required)
            fail();
        return QByteArray();
    }
    QByteArray data;
    switch (m_archive->read(index, limit, data)) {
    case MemoryZipArchive::ReadStatus::ok:
        break;
    case MemoryZipArchive::ReadStatus::tooLarge:
        fail(ReadError::Kind::tooLarge);
    case MemoryZipArchive::ReadStatus::failed:
    case MemoryZipArchive::ReadStatus::longerThanDeclared:
        fail();
    }
    m_inflated += quint64(data.size());
    return data;
}

QString WorkbookReader::workbookPath()
{
    if (m_workbookPath)
        return *m_workbookPath;
    QString path = QStringLiteral("xl/workbook.xml");
    const QByteArray packageRelationships = readPart(QStringLiteral("_rels/.rels"), false);
    if (!packageRelationships.isEmpty()) {
        for (const Relationship &relationship : parseRelationships(packageRelationships)) {
            if (!relationship.external && typeIs(relationship, QLatin1StringView("officeDocument"))) {
                const auto resolved = resolveTarget(QString(), relationship.target);
                if (!resolved)
                    fail();
                path = *resolved;
                break;
            }
        }
    }
    m_workbookPath = path;
    return path;
}

std::optional<QStringList> WorkbookReader::sharedStrings()
{
    const QString workbook = workbookPath();
    const QByteArray relationshipsData = readPart(relationshipsPathOf(workbook), false);
    if (relationshipsData.isEmpty())
        return std::nullopt;
    std::optional<QString> path;
    for (const Relationship &relationship : parseRelationships(relationshipsData)) {
        if (!relationship.external && typeIs(relationship, QLatin1StringView("sharedStrings"))) {
            path = resolveTarget(workbook, relationship.target);
            if (!path)
                fail();
            break;
        }
    }
    if (!path)
        return std::nullopt;

    QStringList strings;
    scanPart(readPart(*path, true), [&](XmlScanner &xml) {
        if (xml.nameIs("si"))
            strings.append(readStringItem(xml));
    });
    return strings;
}

QList<WorksheetEntry> WorkbookReader::worksheets(qsizetype maxSheets)
{
    const QString workbook = workbookPath();
    const QByteArray workbookData = readPart(workbook, true);
    // By id; when ids repeat, the first relationship counts.
    QHash<QString, Relationship> relationships;
    for (Relationship &relationship : parseRelationships(readPart(relationshipsPathOf(workbook), true))) {
        if (!relationships.contains(relationship.id))
            relationships.insert(relationship.id, std::move(relationship));
    }

    QList<WorksheetEntry> result;
    XmlScanner xml(workbookData);
    if (xml.next() != XmlScanner::Token::startElement || xml.name() != "workbook")
        fail();
    while (xml.next() != XmlScanner::Token::endOfDocument) {
        if (!xml.isStart("sheet"))
            continue;
        const auto found = relationships.constFind(xml.prefixedAttribute("id").value_or(QString()));
        if (found == relationships.constEnd() || found->external)
            fail();
        if (!typeIs(*found, QLatin1StringView("worksheet")))
            continue; // a chart or dialog sheet
        if (result.size() >= maxSheets)
            fail(ReadError::Kind::tooManySheets);
        const auto path = resolveTarget(workbook, found->target);
        if (!path)
            fail();
        result.append(WorksheetEntry{xml.attribute("name"), *path});
    }
    return result;
}

void WorkbookReader::readWorksheet(const QString &path, qsizetype maxRows, qint64 maxColumns,
                                   const std::function<bool()> &wantsCells, const std::function<void(const Row &)> &visit)
{
    XmlScanner xml(readPart(path, true));
    if (xml.next() != XmlScanner::Token::startElement || xml.name() != "worksheet")
        fail();
    qsizetype rows = 0;
    Row row;
    while (xml.next() != XmlScanner::Token::endOfDocument) {
        if (!xml.isStart("sheetData"))
            continue;
        // Rows of the sheet data, each with its cells.
        for (;;) {
            const auto token = xml.next();
            if (token == XmlScanner::Token::endElement)
                break; // </sheetData>
            if (token != XmlScanner::Token::startElement)
                continue;
            if (!xml.nameIs("row")) {
                xml.skipElement();
                continue;
            }
            if (++rows > maxRows)
                fail(ReadError::Kind::tooManyRows);
            row.cells.clear();
            row.width = 0;
            if (!wantsCells()) {
                xml.skipElement();
                visit(row);
                continue;
            }
            std::optional<qint64> previousColumn = 0;
            for (;;) {
                const auto inRow = xml.next();
                if (inRow == XmlScanner::Token::endElement)
                    break; // </row>
                if (inRow != XmlScanner::Token::startElement)
                    continue;
                if (!xml.nameIs("c")) {
                    xml.skipElement();
                    continue;
                }
                Cell cell;
                if (readCell(xml, previousColumn, maxColumns, row, cell))
                    row.cells.append(std::move(cell));
            }
            visit(row);
        }
    }
}

std::optional<QString> WorkbookReader::cellText(const Cell &cell, const QStringList &sharedStrings)
{
    if (cell.type.size() == 1 && cell.type.front() == QLatin1Char('s')) {
        if (!cell.value)
            return std::nullopt;
        const QStringView text = QStringView(*cell.value).trimmed();
        // The usual index: a few ASCII digits, read in place.
        qsizetype index = 0;
        bool plain = !text.isEmpty() && text.size() <= 9;
        for (qsizetype i = 0; plain && i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            plain = unit >= u'0' && unit <= u'9';
            index = index * 10 + (unit - u'0');
        }
        if (!plain) {
            bool ok = false;
            const qlonglong parsed = text.toLongLong(&ok);
            if (!ok || parsed < 0 || parsed >= sharedStrings.size())
                return std::nullopt;
            index = qsizetype(parsed);
        }
        if (index >= sharedStrings.size())
            return std::nullopt;
        return sharedStrings.at(index);
    }
    return cell.value;
}

} // namespace orvu::xlsx

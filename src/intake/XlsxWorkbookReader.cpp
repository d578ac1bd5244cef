#include "XlsxWorkbookReader.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamReader>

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

// Parses from a device over the bytes: the reader then decodes the text a piece at a time
// instead of converting the whole part up front.
class PartXml
{
public:
    explicit PartXml(const QByteArray &data) : m_data(data), m_buffer(&m_data)
    {
        m_buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&m_buffer);
    }
    QXmlStreamReader reader;

private:
    QByteArray m_data;
    QBuffer m_buffer;
};

void checkXml(const QXmlStreamReader &xml)
{
    if (xml.hasError())
        fail();
}

// Reads the next token. A document type is refused: package parts never declare one, and its
// entities would let a small part expand to gigabytes of text.
void next(QXmlStreamReader &xml)
{
    xml.readNext();
    if (xml.tokenType() == QXmlStreamReader::DTD || xml.tokenType() == QXmlStreamReader::EntityReference)
        fail();
}

// The text of a text-only element whose start tag was just read (a cell value, a text run),
// up to its end tag. Markup inside it is refused rather than walked.
QString readPlainText(QXmlStreamReader &xml)
{
    QString text;
    for (;;) {
        next(xml);
        switch (xml.tokenType()) {
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            return text;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        default: // a child element, the end of the data or an error
            fail();
        }
    }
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

QList<Relationship> parseRelationships(const QByteArray &data)
{
    QList<Relationship> result;
    PartXml part(data);
    QXmlStreamReader &xml = part.reader;
    while (!xml.atEnd()) {
        next(xml);
        if (xml.isStartElement() && xml.name() == QLatin1StringView("Relationship")) {
            const auto attributes = xml.attributes();
            Relationship relationship;
            relationship.id = attributes.value(QLatin1StringView("Id")).toString();
            relationship.type = attributes.value(QLatin1StringView("Type")).toString();
            relationship.target = attributes.value(QLatin1StringView("Target")).toString();
            relationship.external =
                attributes.value(QLatin1StringView("TargetMode")).compare(QLatin1StringView("External"), Qt::CaseInsensitive) == 0;
            result.append(relationship);
        }
    }
    checkXml(xml);
    return result;
}

// Reads the text of an <si> or <is> element whose start tag was just read: plain <t> text, or
// the <t> of each rich-text run; phonetic runs are skipped.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        next(xml);
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1StringView("t")) {
                text += readPlainText(xml);
            } else if (xml.name() == QLatin1StringView("rPh") || xml.name() == QLatin1StringView("phoneticPr")) {
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    checkXml(xml);
    return text;
}

// The r:id attribute of a <sheet> element, whatever prefix the relationships namespace has.
QString relationshipIdOf(const QXmlStreamAttributes &attributes)
{
    for (const auto &attribute : attributes) {
        if (attribute.name() == QLatin1StringView("id") && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    }
    for (const auto &attribute : attributes) {
        if (attribute.qualifiedName().endsWith(QLatin1StringView(":id")))
            return attribute.value().toString();
    }
    return QString();
}

// The letters of a cell reference: everything before its first digit.
QStringView referenceLetters(QStringView reference)
{
    qsizetype end = 0;
    while (end < reference.size() && !(reference[end] >= QLatin1Char('0') && reference[end] <= QLatin1Char('9')))
        ++end;
    return reference.left(end);
}

// Reads the cell whose start tag was just read. `previousColumn` is the column of the cell
// before it in the row (0 before the first; none when that cell's reference was unreadable).
// Returns false when the cell lies outside columns 1 to maxColumns; its content is then skipped.
bool readCell(QXmlStreamReader &xml, std::optional<qint64> &previousColumn, qint64 maxColumns, Row &row, Cell &cell)
{
    const auto attributes = xml.attributes();
    std::optional<qint64> column;
    if (attributes.hasAttribute(QLatin1StringView("r")) && !attributes.value(QLatin1StringView("r")).isEmpty())
        column = columnNumber(referenceLetters(attributes.value(QLatin1StringView("r"))));
    else if (previousColumn && *previousColumn < std::numeric_limits<qint64>::max())
        column = *previousColumn + 1;
    previousColumn = column;
    if (column && *column >= 1)
        row.width = std::max(row.width, std::min(*column, maxColumns));
    if (!column || *column < 1 || *column > maxColumns) {
        xml.skipCurrentElement();
        return false;
    }
    cell.column = *column;
    cell.type = attributes.value(QLatin1StringView("t")).toString();
    while (!xml.atEnd()) {
        next(xml);
        if (xml.isEndElement())
            break; // </c>
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1StringView("v"))
            cell.value = readPlainText(xml);
        else if (xml.name() == QLatin1StringView("is"))
            cell.inlineString = readStringItem(xml);
        else
            xml.skipCurrentElement();
    }
    return true;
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
    qint64 value = 0;
    for (QChar c : letters) {
        const char32_t code = c.toUpper().unicode();
        if (code < 64)
            return std::nullopt;
        const qint64 digit = qint64(code) - 64;
        if (value > (std::numeric_limits<qint64>::max() - digit) / 26)
            return std::nullopt;
        value = value * 26 + digit;
    }
    return value;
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
    : m_archive(data), m_entryLimit(entryLimit), m_inflateBudget(inflateBudget)
{
    if (!m_archive.isOpen())
        fail();
}

QByteArray WorkbookReader::readPart(const QString &path, bool required)
{
    const qint64 index = m_archive.indexOf(path);
    if (index < 0) {
        if (required)
            fail();
        return QByteArray();
    }
    const quint64 remaining = m_inflateBudget > m_inflated ? m_inflateBudget - m_inflated : 0;
    QByteArray data;
    switch (m_archive.read(index, std::min(m_entryLimit, remaining), data)) {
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

    const QByteArray data = readPart(*path, true);
    QStringList strings;
    PartXml part(data);
    QXmlStreamReader &xml = part.reader;
    while (!xml.atEnd()) {
        next(xml);
        if (xml.isStartElement() && xml.name() == QLatin1StringView("si"))
            strings.append(readStringItem(xml));
    }
    checkXml(xml);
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
    PartXml part(workbookData);
    QXmlStreamReader &xml = part.reader;
    bool sawWorkbook = false;
    while (!xml.atEnd()) {
        next(xml);
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1StringView("workbook"))
            sawWorkbook = true;
        if (xml.name() != QLatin1StringView("sheet"))
            continue;
        const auto attributes = xml.attributes();
        const auto found = relationships.constFind(relationshipIdOf(attributes));
        if (found == relationships.constEnd() || found->external)
            fail();
        if (!typeIs(*found, QLatin1StringView("worksheet")))
            continue; // a chart or dialog sheet
        if (result.size() >= maxSheets)
            fail(ReadError::Kind::tooManySheets);
        const auto path = resolveTarget(workbook, found->target);
        if (!path)
            fail();
        WorksheetEntry entry;
        if (attributes.hasAttribute(QLatin1StringView("name")))
            entry.name = attributes.value(QLatin1StringView("name")).toString();
        entry.path = *path;
        result.append(entry);
    }
    checkXml(xml);
    if (!sawWorkbook)
        fail();
    return result;
}

void WorkbookReader::readWorksheet(const QString &path, qsizetype maxRows, qint64 maxColumns,
                                   const std::function<void(const Row &)> &visit)
{
    const QByteArray data = readPart(path, true);
    PartXml part(data);
    QXmlStreamReader &xml = part.reader;
    bool sawWorksheet = false;
    qsizetype rows = 0;
    while (!xml.atEnd()) {
        next(xml);
        if (xml.isEndElement() && xml.name() == QLatin1StringView("worksheet"))
            break; // nothing but comments and white space can follow the root
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1StringView("worksheet")) {
            sawWorksheet = true;
            continue;
        }
        if (xml.name() != QLatin1StringView("sheetData"))
            continue;
        // Rows of the sheet data, each with its cells.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement())
                break; // </sheetData>
            if (!xml.isStartElement())
                continue;
            if (xml.name() != QLatin1StringView("row")) {
                xml.skipCurrentElement();
                continue;
            }
            if (++rows > maxRows)
                fail(ReadError::Kind::tooManyRows);
            Row row;
            std::optional<qint64> previousColumn = 0;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement())
                    break; // </row>
                if (!xml.isStartElement())
                    continue;
                if (xml.name() != QLatin1StringView("c")) {
                    xml.skipCurrentElement();
                    continue;
                }
                Cell cell;
                if (readCell(xml, previousColumn, maxColumns, row, cell))
                    row.cells.append(std::move(cell));
            }
            checkXml(xml);
            visit(row);
        }
    }
    checkXml(xml);
    if (!sawWorksheet)
        fail();
}

std::optional<QString> WorkbookReader::cellText(const Cell &cell, const QStringList &sharedStrings)
{
    if (cell.type == QLatin1StringView("s")) {
        if (!cell.value)
            return std::nullopt;
        bool ok = false;
        const qlonglong index = cell.value->trimmed().toLongLong(&ok);
        if (!ok || index < 0 || index >= sharedStrings.size())
            return std::nullopt;
        return sharedStrings.at(qsizetype(index));
    }
    return cell.value;
}

} // namespace orvu::xlsx

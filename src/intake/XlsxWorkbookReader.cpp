#include "XlsxWorkbookReader.h"

#include <QBuffer>
#include <QXmlStreamReader>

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
        xml.readNext();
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
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1StringView("t")) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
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

void readCell(QXmlStreamReader &xml, Cell &cell)
{
    const auto attributes = xml.attributes();
    cell.reference = attributes.value(QLatin1StringView("r")).toString();
    cell.type = attributes.value(QLatin1StringView("t")).toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement())
            break; // </c>
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1StringView("v"))
            cell.value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.name() == QLatin1StringView("is"))
            cell.inlineString = readStringItem(xml);
        else
            xml.skipCurrentElement();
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
    }
    return "";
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
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1StringView("si"))
            strings.append(readStringItem(xml));
    }
    checkXml(xml);
    return strings;
}

QList<WorksheetEntry> WorkbookReader::worksheets()
{
    const QString workbook = workbookPath();
    const QByteArray workbookData = readPart(workbook, true);
    const QList<Relationship> relationships = parseRelationships(readPart(relationshipsPathOf(workbook), true));

    QList<WorksheetEntry> result;
    PartXml part(workbookData);
    QXmlStreamReader &xml = part.reader;
    bool sawWorkbook = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1StringView("workbook"))
            sawWorkbook = true;
        if (xml.name() != QLatin1StringView("sheet"))
            continue;
        const auto attributes = xml.attributes();
        const QString id = relationshipIdOf(attributes);
        const Relationship *found = nullptr;
        for (const Relationship &relationship : relationships) {
            if (relationship.id == id) {
                found = &relationship;
                break;
            }
        }
        if (!found || found->external)
            fail();
        if (!typeIs(*found, QLatin1StringView("worksheet")))
            continue; // a chart or dialog sheet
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

void WorkbookReader::readWorksheet(const QString &path, qsizetype maxRows,
                                   const std::function<void(const Row &)> &visit)
{
    const QByteArray data = readPart(path, true);
    PartXml part(data);
    QXmlStreamReader &xml = part.reader;
    bool sawWorksheet = false;
    qsizetype rows = 0;
    while (!xml.atEnd()) {
        xml.readNext();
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
                readCell(xml, cell);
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

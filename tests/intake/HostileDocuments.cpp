/*
 * Generates PDFs and one XLSX workbook that cost a reader far more work than their structure
 * suggests, through unpacked size, repeated drawing or unusual page trees. The PDF builders hand
 * their objects to pdfOf(), which numbers them by list position, so each written reference such as
 * `4 0 R` depends on the order of the list. Repeated streams are made from Deflate blocks that are
 * compressed once and copied, with checksums combined arithmetically, so the full unpacked data is
 * never built in memory.
 */
#include "HostileDocuments.h"

#include <QList>

#include <algorithm>

#include <zlib.h>

namespace orvu::test::hostile {

namespace {

// Writes the lowest byte first, so 20 in two bytes becomes 14 00 in hexadecimal. Bits above the
// requested width are dropped, so the value has to fit.
void appendLittleEndian(QByteArray &out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// A PDF of `objects` (numbered from 1, the first the catalogue) with its cross-reference table.
QByteArray pdfOf(const QList<QByteArray> &objects)
{
    QByteArray out("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, because the table must point at the
        // start of its "N 0 obj" line.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = out.size();
    // Entry 0 is the head of the free list and belongs to no object, hence the + 1: five objects
    // give "0 6" here and /Size 6 in the trailer.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Cross-reference entries are exactly 20 bytes, ten digits plus ten more characters, because
    // readers compute an entry's position from its number.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

} // namespace

namespace {

// `unit` as raw Deflate data ending with a full flush, so that it unpacks on its own and blocks of
// it can follow each other.
QByteArray flushedBlock(const QByteArray &unit)
{
    z_stream stream{};
    // Negative window bits select raw Deflate without a zlib header or checksum; deflateUnits()
    // adds those once around all the blocks.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // The buffer must hold everything at once, since deflate() is called a single time. The 64
    // extra bytes leave room for the flush marker.
    QByteArray block(int(deflateBound(&stream, uLong(unit.size())) + 64), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(unit.constData()));
    stream.avail_in = uInt(unit.size());
    stream.next_out = reinterpret_cast<Bytef *>(block.data());
    stream.avail_out = uInt(block.size());
    // A full flush ends on a byte boundary, forgets earlier data and does not mark the block as
    // last. Copies can therefore be joined byte for byte, and none refers back into the one before
    // it.
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(block.size() - int(stream.avail_out));
    deflateEnd(&stream);
    return block;
}

// Deflate data for `units[i]` repeated `times[i]` times, one after the other.
QByteArray deflateUnits(const QList<QByteArray> &units, const QList<qint64> &times, bool zlib)
{
    // `times` needs an entry for each unit, as both lists are read with the same index.
    QByteArray out;
    if (zlib)
        out += QByteArray("\x78\xda", 2);
    // Adler-32 of no data is 1, so the running sum starts there.
    uLong sum = 1;
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QByteArray block = flushedBlock(units[i]);
        const uLong unitSum = adler32(1, reinterpret_cast<const Bytef *>(units[i].constData()), uInt(units[i].size()));
        // Reserving the whole run up front avoids repeated regrowth while copies are added; the 16
        // spare bytes cover the end block and checksum.
        out.reserve(out.size() + block.size() * times[i] + 16);
        for (qint64 n = 0; n < times[i]; ++n) {
            out += block;
            // The sum of joined data follows from the two sums and the length of the second part,
            // so a unit is scanned once however often it repeats.
            sum = adler32_combine(sum, unitSum, z_off_t(units[i].size()));
        }
    }
    out += QByteArray("\x03\x00", 2); // the last block: fixed codes, end of block at once
    // The zlib trailer stores the sum with its highest byte first. Raw data, as ZIP entries need
    // it, has no trailer.
    if (zlib) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((sum >> shift) & 0xff));
    }
    return out;
}

} // namespace

QByteArray repeatedDeflate(const QByteArray &unit, qint64 times, bool zlib)
{
    return deflateUnits({unit}, {times}, zlib);
}

QByteArray inflatingPdf(qint64 unpackedBytes)
{
    const QByteArray text("BT /F1 12 Tf 72 720 Td (Glucose 5.4 mmol/L) Tj ET\n");
    const qint64 unit = 1 << 20;
    // Spaces separate operators in PDF content, so padding to 1 MiB leaves the drawing unchanged
    // and packs to very little.
    QByteArray chunk = text + QByteArray(int(unit - text.size()), ' ');
    // The size is rounded down to whole MiB with a minimum of one copy: 200 MiB gives 200 copies,
    // 1.5 MiB gives one. Each copy draws the same line in the same place.
    const QByteArray contents = repeatedDeflate(chunk, std::max<qint64>(1, unpackedBytes / unit), true);
    return pdfOf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Length " + QByteArray::number(contents.size()) + " /Filter /FlateDecode >>\nstream\n" + contents
                      + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

namespace {

// A line with enough letters and digits for a page's text layer to be used without recognition.
const QByteArray glucoseLine("BT /F1 12 Tf 72 720 Td (Glucose 5.4 mmol/L, fasting, reference 3.9 - 5.5) Tj ET\n");
// Helvetica is one of PDF's standard fonts, so no font file has to be embedded.
const QByteArray helvetica("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");

// A stream object with `content` packed by Flate.
QByteArray flateStream(const QByteArray &dictionary, const QByteArray &content)
{
    const QByteArray packed = qCompress(content).mid(4); // zlib data without Qt's length prefix
    return "<< " + dictionary + " /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n"
           + packed + "\nendstream";
}

// A one-page PDF whose page draws `content` with the font F1 (Helvetica), `resources` added to
// its resources, and `more` objects numbered from 6.
QByteArray onePagePdf(const QByteArray &content, const QByteArray &resources = {}, const QList<QByteArray> &more = {})
{
    // The fixed objects take numbers 1 to 5, which is why `more` begins at 6. `resources` is
    // pasted into the page's dictionary as it is, so it must consist of complete key and value
    // pairs.
    return pdfOf(QList<QByteArray>{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                                   "/Resources << /Font << /F1 5 0 R >> "
                                       + resources + " >> >>",
                                   flateStream({}, content), helvetica}
                 + more);
}

} // namespace

// The page draws the first form once and each level doubles the drawing, so the text is drawn
// 2^(depth - 1) times: 32,768 times at depth 16 and 8,388,608 at depth 24, while the file gains
// just one object a level. `depth` must be at least 1, because the page refers to object 6.
QByteArray nestedFormsPdf(int depth)
{
    // Form i is object 6 + i; each draws form i + 1 twice, and the last one the text.
    QList<QByteArray> forms;
    for (int level = 0; level < depth; ++level) {
        const bool last = level == depth - 1;
        const QByteArray next = QByteArray::number(7 + level);
        const QByteArray content = last ? glucoseLine : "/X Do /X Do\n";
        const QByteArray resources = last ? "/Resources << /Font << /F1 5 0 R >> >>"
                                          : "/Resources << /XObject << /X " + next + " 0 R >> >>";
        forms.append(flateStream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources, content));
    }
    return onePagePdf("/X Do\n", "/XObject << /X 6 0 R >>", forms);
}

// All pages name object 3 as their contents, so the file holds one packed stream, yet a reader
// that unpacks it for each page handles 20 × 200 MiB = 4000 MiB for 20 pages.
QByteArray sharedContentsPdf(qint64 unpackedBytes, int pages)
{
    const qint64 unit = 1 << 20;
    const QByteArray chunk = glucoseLine + QByteArray(int(unit - glucoseLine.size()), ' ');
    const QByteArray contents = repeatedDeflate(chunk, std::max<qint64>(1, unpackedBytes / unit), true);
    // Object 2 is an empty placeholder until the page numbers are known. It holds the place so
    // that the stream stays object 3 and the font object 4.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                              "<< /Length " + QByteArray::number(contents.size()) + " /Filter /FlateDecode >>\nstream\n"
                                  + contents + "\nendstream",
                              helvetica};
    QByteArray kids;
    for (int page = 0; page < pages; ++page) {
        // Objects 1 to 4 are taken, so page 0 is object 5.
        kids += QByteArray::number(5 + page) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R "
                       "/Resources << /Font << /F1 4 0 R >> >> >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return pdfOf(objects);
}

QByteArray longPagePdf(int lines)
{
    QList<QByteArray> units;
    for (int line = 0; line < lines; ++line) {
        // Baselines step down 8 points from 780. The 98th line is at 780 - 8 × 97 = 4, and further
        // lines would fall below the page.
        const QByteArray text = "BT /F1 7 Tf 72 " + QByteArray::number(780 - 8 * line) + " Td (Line "
                                + QByteArray::number(line + 1) + ": Glucose 5.4 mmol/L) Tj ET\n";
        // Each line is padded to its own 1 MiB unit, so a reader must unpack about a MiB to reach
        // the next line.
        units.append(text + QByteArray(int((1 << 20) - text.size()), ' '));
    }
    // The units differ, so each is compressed separately and used once.
    const QByteArray contents = deflateUnits(units, QList<qint64>(lines, 1), true);
    return pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Length " + QByteArray::number(contents.size()) + " /Filter /FlateDecode >>\nstream\n" + contents
                      + "\nendstream",
                  helvetica});
}

QByteArray manyOperatorsPdf(qint64 operators)
{
    QByteArray content = glucoseLine;
    // "0 0 m" with its line break is 6 bytes, so 5 million operators make about 30 MB before
    // packing. They only move the current point and paint nothing.
    content.reserve(content.size() + operators * 6);
    for (qint64 i = 0; i < operators; ++i)
        content += "0 0 m\n";
    return onePagePdf(content);
}

QByteArray slowPicturePdf(int fills)
{
    // The name /Half must match the graphics state passed as resources below, whose /ca sets the
    // fill opacity to one half.
    QByteArray content = glucoseLine + "/Half gs 0.2 0.4 0.6 rg\n";
    // Each rectangle covers the whole 612 × 792 page, and being half transparent it has to be
    // blended with what lies beneath it.
    for (int i = 0; i < fills; ++i)
        content += "0 0 612 792 re f\n";
    return onePagePdf(content, "/ExtGState << /Half << /ca 0.5 >> >>");
}

QList<EndlessPdf> endlessPdfs()
{
    using Kind = ReportDocumentError::Kind;
    // Each entry joins a label, a document and the error kind that belongs to it. All documents
    // are built anew on every call, including the 5 million operators, so keep the list instead of
    // calling again.
    return {{"forms 16 deep", nestedFormsPdf(16), Kind::pdfTooManyForms},
            {"forms 24 deep", nestedFormsPdf(24), Kind::pdfTooManyForms},
            {"200 MiB stream on 20 pages", sharedContentsPdf(qint64(200) << 20, 20), Kind::pdfTooMuchDrawnData},
            {"5 million operators", manyOperatorsPdf(5'000'000), Kind::pdfTooManyOperators}};
}

QByteArray deepPageTreePdf(int levels)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int level = 0; level < levels; ++level) {
        // The nodes are objects 2 to levels + 1, each with the next as its only child, and the
        // page comes last. With 3 levels, nodes 2, 3 and 4 lead to page 5, whose parent is 4. The
        // root alone has no /Parent. `levels` must be at least 1, or object 2 would be the page
        // itself.
        const int self = 2 + level;
        const QByteArray parent = level ? "/Parent " + QByteArray::number(self - 1) + " 0 R " : QByteArray();
        objects.append("<< /Type /Pages " + parent + "/Kids [" + QByteArray::number(self + 1) + " 0 R] /Count 1 >>");
    }
    objects.append("<< /Type /Page /Parent " + QByteArray::number(levels + 1) + " 0 R /MediaBox [0 0 612 792] >>");
    return pdfOf(objects);
}

QByteArray wideGroupsPdf(int groups)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    for (int group = 0; group < groups; ++group)
        kids += QByteArray::number(4 + group) + " 0 R ";
    // The single page, object 3, is listed after all the empty groups, so a reader going through
    // the kids in order passes each group first. Two groups give [4 0 R 5 0 R 3 0 R], and /Count
    // stays 1 because groups hold no pages.
    objects.append("<< /Type /Pages /Kids [" + kids + "3 0 R] /Count 1 >>");
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    for (int group = 0; group < groups; ++group)
        objects.append("<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 >>");
    return pdfOf(objects);
}

QByteArray inflatingWorkbook(qint64 unpackedBytes)
{
    struct Part
    {
        QByteArray name;
        QByteArray stored;  // as written in the archive
        quint64 size = 0;   // unpacked
        quint32 crc = 0;
        bool deflated = false;
    };
    // Makes an uncompressed part, whose stored and unpacked sizes are therefore equal.
    const auto plain = [](const char *name, const QByteArray &text) {
        return Part{name, text, quint64(text.size()),
                    quint32(crc32(0, reinterpret_cast<const Bytef *>(text.constData()), uInt(text.size()))), false};
    };
    QList<Part> parts;
    parts << plain("[Content_Types].xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                   "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
                   "PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
                   "spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType="
                   "\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>")
          << plain("_rels/.rels",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                   "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
          << plain("xl/workbook.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/"
                   "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships\"><sheets><sheet name=\"Labs\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
          << plain("xl/_rels/workbook.xml.rels",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                   "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");

    // The sheet: its head, then one unit of rows repeated, then its tail.
    const QByteArray head("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                          "spreadsheetml/2006/main\"><sheetData><row><c t=\"inlineStr\"><is><t>Glucose</t></is></c></row>");
    const QByteArray tail("</sheetData></worksheet>");
    QByteArray rows;
    // A row is 28 bytes, so stopping at 32 below 1 MiB keeps the unit under 1 MiB even after the
    // last row. `unpackedBytes` must be above zero, as an empty unit would make the division below
    // one by zero.
    while (rows.size() < std::min<qint64>((1 << 20) - 32, unpackedBytes))
        rows += "<row><c><v>5.4</v></c></row>";
    // Whole units only: the sheet normally ends up somewhat below the requested size, but a small
    // request still gets one unit.
    const qint64 times = std::max<qint64>(1, (unpackedBytes - head.size() - tail.size()) / rows.size());
    QByteArray sheet = repeatedDeflate(head, 1, false);
    // The final two bytes mark the end of the Deflate data. They are cut from the head and the
    // rows and kept on the tail, otherwise a reader would stop after the head.
    sheet.chop(2); // no last block yet
    const QByteArray body = repeatedDeflate(rows, times, false);
    sheet += body.left(body.size() - 2);
    sheet += repeatedDeflate(tail, 1, false);
    // ZIP stores the CRC of the unpacked sheet. It is combined from head, rows and tail in the
    // order they are written, since another order gives another value.
    quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(head.constData()), uInt(head.size())));
    const uLong rowsCrc = crc32(0, reinterpret_cast<const Bytef *>(rows.constData()), uInt(rows.size()));
    for (qint64 i = 0; i < times; ++i)
        crc = quint32(crc32_combine(crc, rowsCrc, z_off_t(rows.size())));
    crc = quint32(crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef *>(tail.constData()), uInt(tail.size())),
                                z_off_t(tail.size())));
    parts << Part{"xl/worksheets/sheet1.xml", sheet, quint64(head.size()) + quint64(rows.size()) * quint64(times) + quint64(tail.size()),
                  crc, true};

    // The archive, with ZIP64 sizes where an entry passes 4 GiB (none here: sizes fit 32 bits).
    QByteArray out;
    QByteArray directory;
    for (const Part &part : parts) {
        // Taken before the header is added, because the directory entry has to point at the start
        // of this local header.
        const quint64 offset = quint64(out.size());
        QByteArray header;
        appendLittleEndian(header, 0x04034b50, 4);
        appendLittleEndian(header, 20, 2);                      // version needed
        appendLittleEndian(header, 0, 2);                       // flags
        appendLittleEndian(header, part.deflated ? 8 : 0, 2);   // method
        appendLittleEndian(header, 0, 4);                       // time and date
        appendLittleEndian(header, part.crc, 4);
        appendLittleEndian(header, quint64(part.stored.size()), 4);
        appendLittleEndian(header, part.size, 4);
        appendLittleEndian(header, quint64(part.name.size()), 2);
        appendLittleEndian(header, 0, 2);
        out += header + part.name + part.stored;

        appendLittleEndian(directory, 0x02014b50, 4);
        appendLittleEndian(directory, 20, 2); // made by
        // Bytes 4 to 29 of the local header, from the version to the extra field length, have the
        // same layout in the directory entry. Copying them keeps both in agreement; a change to
        // the fields above must keep these 26 bytes in place.
        directory += header.mid(4, 26);
        appendLittleEndian(directory, 0, 2); // comment
        appendLittleEndian(directory, 0, 2); // disk
        appendLittleEndian(directory, 0, 2); // internal attributes
        appendLittleEndian(directory, 0, 4); // external attributes
        appendLittleEndian(directory, offset, 4);
        directory += part.name;
    }
    const quint64 directoryOffset = quint64(out.size());
    // The directory grew alongside the entries but must follow the last of them, so its offset is
    // noted just before.
    out += directory;
    appendLittleEndian(out, 0x06054b50, 4);
    appendLittleEndian(out, 0, 4);
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // single-file archive.
    appendLittleEndian(out, quint64(parts.size()), 2);
    appendLittleEndian(out, quint64(parts.size()), 2);
    appendLittleEndian(out, quint64(directory.size()), 4);
    appendLittleEndian(out, directoryOffset, 4);
    appendLittleEndian(out, 0, 2);
    return out;
}

} // namespace orvu::test::hostile

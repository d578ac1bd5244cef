#include "PdfBounds.h"

#include <Object.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <XRef.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace orvu::documents {

namespace {

using Outcome = PdfOpening::Outcome;

enum class FilterKind { flate, imageCodec, other };

FilterKind filterKind(const Object &name)
{
    if (!name.isName())
        return FilterKind::other;
    for (const char *flate : {"FlateDecode", "Fl"}) {
        if (name.isName(flate))
            return FilterKind::flate;
    }
    for (const char *codec : {"DCTDecode", "DCT", "JPXDecode", "JBIG2Decode", "CCITTFaxDecode", "CCF"}) {
        if (name.isName(codec))
            return FilterKind::imageCodec;
    }
    return FilterKind::other;
}

// How a stream's bytes are unpacked: not at all, by Flate alone, ending in an image codec, or
// through other filters.
enum class Unpacking { none, flateOnly, imageCodec, other };

Unpacking unpackingOf(Dict *dict)
{
    if (!dict)
        return Unpacking::none;
    Object filter = dict->lookup("Filter");
    if (filter.isNull())
        filter = dict->lookup("F");
    std::vector<FilterKind> kinds;
    if (filter.isName()) {
        kinds.push_back(filterKind(filter));
    } else if (filter.isArray()) {
        for (int i = 0; i < filter.arrayGetLength() && i < 16; ++i)
            kinds.push_back(filterKind(filter.arrayGet(i)));
        if (filter.arrayGetLength() > 16)
            return Unpacking::other;
    } else if (!filter.isNull()) {
        return Unpacking::other;
    }
    if (kinds.empty())
        return Unpacking::none;
    if (kinds.back() == FilterKind::imageCodec)
        return Unpacking::imageCodec;
    if (kinds.size() == 1 && kinds.front() == FilterKind::flate)
        return Unpacking::flateOnly;
    return Unpacking::other;
}

// Counts what a stream unpacks to against what is left of the budget.
class Counter
{
public:
    Counter(qint64 budget, const PdfWork &work) : m_left(budget), m_work(work) {}

    // False once the budget is spent (or the check is stopped).
    bool add(qint64 bytes)
    {
        m_left -= bytes;
        return m_left >= 0;
    }
    bool spent() const { return m_left < 0; }
    bool stopped() const { return m_work.stopped(); }
    // What is left of the budget.
    qint64 left() const { return m_left; }

    // Inflates zlib data, counting its output. False when it is not zlib data from its start
    // (Poppler then reads it its own way).
    bool inflateCounted(const unsigned char *data, qint64 size)
    {
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
            return false;
        stream.next_in = const_cast<unsigned char *>(data);
        stream.avail_in = uInt(std::min<qint64>(size, std::numeric_limits<uInt>::max()));
        bool produced = false;
        for (;;) {
            stream.next_out = m_scratch.data();
            stream.avail_out = uInt(m_scratch.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            const qint64 out = qint64(m_scratch.size() - stream.avail_out);
            produced = produced || out > 0;
            if (!add(out) || stopped() || status != Z_OK)
                break;
        }
        inflateEnd(&stream);
        return produced || spent();
    }

    // Reads a stream through Poppler's filters, counting its output.
    void readCounted(Stream *stream)
    {
        stream->reset();
        for (;;) {
            const int got = stream->doGetChars(int(m_scratch.size()), m_scratch.data());
            if (got <= 0 || !add(got) || stopped())
                break;
        }
        stream->close();
    }

private:
    qint64 m_left;
    const PdfWork &m_work;
    std::array<unsigned char, 1 << 16> m_scratch{};
};

// The page tree walked from the catalogue's /Pages, without recursion: each group of pages (a
// dictionary with /Kids that is not itself a page) is visited once, at its depth.
Outcome checkPageTree(XRef &xref, const PdfWork &work)
{
    const Object catalog = xref.getCatalog();
    if (!catalog.isDict())
        return Outcome::opened; // Poppler refuses such a file itself
    struct Pending
    {
        Object node;
        int depth;
    };
    std::vector<Pending> pending;
    pending.push_back({catalog.dictLookupNF("Pages").copy(), 1});
    std::unordered_set<qint64> seen;
    int groups = 0;
    int pages = 0;
    while (!pending.empty()) {
        if (work.stopped())
            return Outcome::stopped;
        Pending next = std::move(pending.back());
        pending.pop_back();
        Object node;
        if (next.node.isRef()) {
            const Ref ref = next.node.getRef();
            if (!seen.insert((qint64(ref.num) << 20) ^ ref.gen).second)
                continue;
            node = xref.fetch(ref);
        } else {
            node = std::move(next.node);
        }
        if (!node.isDict() || node.dictIs("Page"))
            ++pages;
        else if (Object kids = node.dictLookup("Kids"); kids.isArray()) {
            if (next.depth > pdfPageTreeDepth || ++groups > pdfPageTreeGroups)
                return Outcome::pageTreeTooLarge;
            for (int i = kids.arrayGetLength() - 1; i >= 0; --i)
                pending.push_back({kids.arrayGetNF(i).copy(), next.depth + 1});
        } else {
            ++pages;
        }
        // Past the most pages a record may have, the page count refuses the file anyway.
        if (pages > 1000)
            break;
    }
    return Outcome::opened;
}

Outcome checkStreams(XRef &xref, const char *bytes, qint64 size, PdfWork &work)
{
    Counter counter(pdfUnpackedBudget, work);
    // Encrypted streams are stored encrypted: only Poppler can unpack them.
    const bool encrypted = xref.isEncrypted();
    for (int number = 0; number < xref.getNumObjects(); ++number) {
        if (counter.stopped())
            return Outcome::stopped;
        XRefEntry *entry = xref.getEntry(number, false);
        // Objects inside object streams are never streams themselves.
        if (!entry || entry->type != xrefEntryUncompressed)
            continue;
        Object object = xref.fetch(number, entry->gen);
        if (!object.isStream())
            continue;
        Stream *stream = object.getStream();
        BaseStream *stored = stream->getBaseStream();
        const qint64 start = stored ? qint64(stored->getStart()) : 0;
        const qint64 length = stored ? qint64(stored->getLength()) : 0;
        const bool inFile = stored && start >= 0 && length >= 0 && start <= size && length <= size - start;
        const qint64 leftBefore = counter.left();
        switch (unpackingOf(stream->getDict())) {
        case Unpacking::none:
        case Unpacking::imageCodec:
            counter.add(inFile ? length : 0);
            break;
        case Unpacking::flateOnly:
            if (!encrypted && inFile
                && counter.inflateCounted(reinterpret_cast<const unsigned char *>(bytes) + start, length))
                break;
            counter.readCounted(stream);
            break;
        case Unpacking::other:
            counter.readCounted(stream);
            break;
        }
        if (counter.spent())
            return Outcome::tooMuchData;
        if (stored) {
            const Object subtype = stream->getDict() ? stream->getDict()->lookup("Subtype") : Object(objNull);
            work.setStreamCost(stored->getStart(), leftBefore - counter.left(), subtype.isName("Form"));
        }
    }
    return counter.stopped() ? Outcome::stopped : Outcome::opened;
}

} // namespace

Outcome checkBounds(PDFDoc &document, const char *bytes, qint64 size, PdfWork &work)
{
    XRef *xref = document.getXRef();
    if (!xref)
        return Outcome::unreadable;
    if (const Outcome tree = checkPageTree(*xref, work); tree != Outcome::opened)
        return tree;
    return checkStreams(*xref, bytes, size, work);
}

} // namespace orvu::documents

/*
 * Opens a ZIP archive over bytes held in memory and inflates single entries under a size cap. The
 * constructor lets libzip view the held bytes, and the other methods work through the resulting
 * handle, which stays null when opening fails. A path lookup yields the index that reading takes,
 * and the declared size is checked before anything is inflated.
 */
#include "MemoryZipArchive.h"

#include <zip.h>

#include <algorithm>

MemoryZipArchive::MemoryZipArchive(const QByteArray &data) : m_data(data)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer owned by m_data: libzip reads it in place, so the bytes must outlive
    // the archive.
    zip_source_t *source = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &error);
    if (source) {
        m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        // Only a successful open hands the source over to the archive; after a failure it must be
        // freed here.
        if (!m_archive)
            zip_source_free(source);
    }
    zip_error_fini(&error);
}

MemoryZipArchive::~MemoryZipArchive()
{
    // Discarding writes nothing back, and it runs before m_data is destroyed.
    if (m_archive)
        zip_discard(m_archive);
}

qint64 MemoryZipArchive::entryCount() const
{
    return m_archive ? qint64(zip_get_num_entries(m_archive, 0)) : 0;
}

std::optional<MemoryZipArchive::Entry> MemoryZipArchive::entry(qint64 index) const
{
    if (!m_archive || index < 0)
        return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, zip_uint64_t(index), 0, &stat) != 0)
        return std::nullopt;
    if (!(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE) || !stat.name)
        return std::nullopt;
    return Entry{QString::fromUtf8(stat.name), quint64(stat.size)};
}

qint64 MemoryZipArchive::indexOf(const QString &path) const
{
    if (!m_archive)
        return -1;
    const QByteArray name = path.toUtf8();
    const zip_int64_t exact = zip_name_locate(m_archive, name.constData(), 0);
    if (exact >= 0)
        return qint64(exact);
    return qint64(zip_name_locate(m_archive, name.constData(), ZIP_FL_NOCASE));
}

MemoryZipArchive::ReadStatus MemoryZipArchive::read(qint64 index, quint64 limit, QByteArray &out) const
{
    out.clear();
    const auto declared = entry(index);
    if (!declared)
        return ReadStatus::failed;
    const quint64 allowed = std::min(declared->size, limit);
    if (declared->size > limit)
        return ReadStatus::tooLarge;

    zip_file_t *file = zip_fopen_index(m_archive, zip_uint64_t(index), 0);
    if (!file)
        return ReadStatus::failed;
    // Inflates straight into the result, sized by the declaration; one byte more than declared
    // is tried for, to catch an entry that runs on.
    out.resize(qsizetype(allowed));
    ReadStatus status = ReadStatus::ok;
    quint64 filled = 0;
    while (filled < allowed) {
        // One call may return fewer bytes than asked for, so each continues at offset filled.
        const zip_int64_t got = zip_fread(file, out.data() + filled, allowed - filled);
        if (got < 0) {
            status = ReadStatus::failed;
            break;
        }
        if (got == 0)
            break;
        filled += quint64(got);
    }
    // libzip compares the CRC once a read reaches the end of the data, so this probe also reports
    // a mismatch as failed. With 10 bytes declared, an 11th lands in extra, not in out.
    if (status == ReadStatus::ok && filled == allowed) {
        char extra;
        const zip_int64_t got = zip_fread(file, &extra, 1);
        if (got < 0)
            status = ReadStatus::failed;
        else if (got > 0)
            status = ReadStatus::longerThanDeclared;
    }
    out.resize(qsizetype(filled));
    zip_fclose(file);
    if (status != ReadStatus::ok)
        out.clear();
    return status;
}

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct zip;

// A ZIP archive read from bytes held in memory, through libzip. Read-only; nothing touches the
// disk. The archive keeps its own reference to the bytes.
class MemoryZipArchive
{
public:
    struct Entry
    {
        QString path;          // as the central directory names it, converted to UTF-8
        quint64 size = 0;      // uncompressed size as the archive declares it
    };

    enum class ReadStatus {
        ok,
        failed,             // damaged data, unknown compression, encryption, CRC errors
        tooLarge,           // the declared size is beyond the caller's limit
        longerThanDeclared, // the data inflates past the declared size: a damaged or lying archive
    };

    // Opens the archive; check isOpen() afterwards.
    explicit MemoryZipArchive(const QByteArray &data);
    ~MemoryZipArchive();
    MemoryZipArchive(const MemoryZipArchive &) = delete;
    MemoryZipArchive &operator=(const MemoryZipArchive &) = delete;

    bool isOpen() const { return m_archive != nullptr; }
    qint64 entryCount() const;
    // The entry's path and declared size, read from the directory only; none if unreadable.
    std::optional<Entry> entry(qint64 index) const;
    // Index of the entry with this path (an exact match first, then one ignoring letter case),
    // or -1.
    qint64 indexOf(const QString &path) const;

    // Inflates one entry into `out`. An entry declared larger than `limit` is not inflated
    // (tooLarge); one whose data runs past its declared size stops there (longerThanDeclared),
    // so that no more than min(declared size, limit) bytes are ever produced.
    ReadStatus read(qint64 index, quint64 limit, QByteArray &out) const;

private:
    QByteArray m_data;
    zip *m_archive = nullptr;
};

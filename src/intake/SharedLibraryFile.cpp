#include "SharedLibraryFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvu {

namespace {

// The ELF types of this program's own class (ElfW gives Elf32_* or Elf64_*), so the check builds
// and holds on every architecture the program does.
using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

constexpr unsigned char ownClass = sizeof(ElfW(Addr)) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char ownByteOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;

class File
{
public:
    explicit File(const QString &path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The size of a regular file, or none for anything else.
    std::optional<qint64> regularSize() const
    {
        struct stat info{};
        if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        return qint64(info.st_size);
    }
    // Reads exactly `size` bytes at `offset`.
    bool read(void *into, std::size_t size, qint64 offset) const
    {
        auto *bytes = static_cast<char *>(into);
        while (size > 0) {
            const ssize_t got = ::pread(m_fd, bytes, size, off_t(offset));
            if (got <= 0)
                return false;
            bytes += got;
            size -= std::size_t(got);
            offset += got;
        }
        return true;
    }

private:
    int m_fd;
};

// The machine this program was built for, from its own file's header (the file it was started
// from, even when it has been replaced since); none when it cannot be read.
std::optional<decltype(Header::e_machine)> ownMachine()
{
    static const std::optional<decltype(Header::e_machine)> machine = [] {
        const File program(QStringLiteral("/proc/self/exe"));
        Header header{};
        if (!program.isOpen() || !program.read(&header, sizeof header, 0))
            return std::optional<decltype(Header::e_machine)>();
        return std::optional(header.e_machine);
    }();
    return machine;
}

// Where a part of `size` bytes at `offset` ends, or the largest offset when that overflows.
quint64 endOf(quint64 offset, quint64 size)
{
    return offset > ~quint64(0) - size ? ~quint64(0) : offset + size;
}

} // namespace

QString sharedLibraryFault(const QString &path)
{
    const File file(path);
    if (!file.isOpen())
        return QString();
    const std::optional<qint64> size = file.regularSize();
    if (!size)
        return QString();
    const QString foreign = QStringLiteral("%1 is not a shared library built for this computer").arg(path);
    const auto incomplete = [&path, &size](quint64 reach) {
        return QStringLiteral("%1 is incomplete: the file has %2 bytes, but its parts reach to byte %3")
            .arg(path)
            .arg(*size)
            .arg(reach);
    };

    Header header{};
    if (!file.read(&header, std::size_t(std::min<qint64>(*size, sizeof header)), 0))
        return QString();
    if (*size < qint64(sizeof header)) {
        const bool elf = *size >= SELFMAG && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0;
        return elf ? incomplete(sizeof header) : foreign;
    }
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ownClass
        || header.e_ident[EI_DATA] != ownByteOrder || header.e_type != ET_DYN
        || header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return foreign;
    if (const auto machine = ownMachine(); machine && header.e_machine != *machine)
        return foreign;

    const quint64 tableSize = quint64(header.e_phnum) * sizeof(ProgramHeader);
    if (endOf(header.e_phoff, tableSize) > quint64(*size))
        return incomplete(endOf(header.e_phoff, tableSize));
    std::vector<ProgramHeader> table(header.e_phnum);
    if (!file.read(table.data(), tableSize, qint64(header.e_phoff)))
        return incomplete(header.e_phoff + tableSize);
    // Every part a program header places in the file (the loaded segments, the dynamic section,
    // the notes) must lie within it.
    quint64 reach = 0;
    for (const ProgramHeader &part : table) {
        if (part.p_filesz != 0)
            reach = std::max(reach, endOf(part.p_offset, part.p_filesz));
    }
    return reach > quint64(*size) ? incomplete(reach) : QString();
}

} // namespace orvu

/*
 * Loads the multisample name table from its data file, whose bytes are XORed with an 8-bit
 * shift-register key stream. MultisampleNamesRead reads up to 519 records of raw bytes.
 * MultisampleNamesFromImage unscrambles the whole image in one pass and cuts it into 15-byte
 * entries of MultisampleNames.
 */
#include "base/multisample.h"

#include "base/pathnames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace v40 {

uint8_t ByteShift7(uint8_t& state)
{
    // The feedback bit is bit 0 XOR bit 3 of the old state, and it becomes the new bit 7 after the
    // shift.
    const uint8_t feedback = (state ^ (state >> 3)) & 1;
    state = static_cast<uint8_t>((state >> 1) | (feedback << 7));
    return state;
}

QByteArray MultisampleScramble(const QByteArray& data)
{
    QByteArray out = data;
    // The key restarts from the seed on every call, so the image must begin at the file's first
    // byte for the key stream to line up.
    uint8_t key = MultisampleSeed;
    for (auto& c : out)
        c = static_cast<char>(static_cast<uint8_t>(c) ^ ByteShift7(key));
    return out;
}

void MultisampleNamesFromImage(const QByteArray& image)
{
    // A trailing partial record is dropped. For example, 40 bytes give two records (30 bytes), and
    // entries 2..518 stay empty.
    const qsizetype records = std::min<qsizetype>(image.size() / MultisampleRecLen, MultisampleCount);
    const QByteArray plain = MultisampleScramble(image.left(records * MultisampleRecLen));
    for (int m = 0; m < MultisampleCount; ++m)
        MultisampleNames[m] = m < records ? plain.mid(m * MultisampleRecLen, MultisampleRecLen) : QByteArray();
}

bool MultisampleNamesRead(const QString& path)
{
    // Read as the file readers read (files/fileio.h): a pipe or a device under this name
    // must not block the start, so it is opened without waiting and refused.
    MultisampleNamesFromImage({});
    // The table is cleared before this, so every failure below leaves all entries empty.
    const int fd = ::open(PathToNative(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    QByteArray image(static_cast<qsizetype>(MultisampleCount) * MultisampleRecLen, '\0');
    qsizetype got = 0;
    while (got < image.size()) {
        // Read loops because a read may return fewer bytes than asked. Reading stops at 519
        // records even when the file is longer.
        const ssize_t n = ::read(fd, image.data() + got, static_cast<size_t>(image.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // For a short file, only the bytes actually read are kept, so FromImage counts only whole
    // records.
    image.truncate(got);
    MultisampleNamesFromImage(image);
    return true;
}

} // namespace v40

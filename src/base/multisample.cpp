#include "base/multisample.h"

#include <QFile>

namespace v40 {

uint8_t ByteShift7(uint8_t& state)
{
    const uint8_t feedback = (state ^ (state >> 3)) & 1;
    state = static_cast<uint8_t>((state >> 1) | (feedback << 7));
    return state;
}

QByteArray MultisampleScramble(const QByteArray& data)
{
    QByteArray out = data;
    uint8_t key = MultisampleSeed;
    for (auto& c : out)
        c = static_cast<char>(static_cast<uint8_t>(c) ^ ByteShift7(key));
    return out;
}

void MultisampleNamesFromImage(const QByteArray& image)
{
    const qsizetype records = std::min<qsizetype>(image.size() / MultisampleRecLen, MultisampleCount);
    const QByteArray plain = MultisampleScramble(image.left(records * MultisampleRecLen));
    for (int m = 0; m < MultisampleCount; ++m)
        MultisampleNames[m] = m < records ? plain.mid(m * MultisampleRecLen, MultisampleRecLen) : QByteArray();
}

bool MultisampleNamesRead(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        MultisampleNamesFromImage({});
        return false;
    }
    const QByteArray image = file.read(static_cast<qint64>(MultisampleCount) * MultisampleRecLen);
    const bool ok = file.error() == QFileDevice::NoError;
    MultisampleNamesFromImage(ok ? image : QByteArray());
    return ok;
}

} // namespace v40

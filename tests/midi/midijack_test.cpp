// The instrument protocol end to end over a JACK server (see support/jackfixture.h): what
// "Load Arrang" sends, two mode changes and the arrangement bank dump, reaches the
// instrument's port in order and whole.
#include "docs.h"
#include "midi/mididumps.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "support/jackfixture.h"

#include <gtest/gtest.h>

using namespace v40;
using v40::test::Doc;
using v40::test::Pattern;

namespace {

using JackProtocol = test::JackFixture;

constexpr int KindArrFile = 19;

} // namespace

TEST_F(JackProtocol, ModeChangesThenArrangementBank)
{
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    MidiGlobalCh = 4;
    const QByteArray doc = Doc(KindArrFile, Pattern(ArrFileSize, 3));
    const auto dump = ArrBankDumpMsg(doc);
    ASSERT_TRUE(dump);

    TxModeSongPlay();
    TxModeArrPlay();
    ASSERT_TRUE(TxArrBank(doc));

    const QByteArray expected = ModeChangeMsg(0x06) + ModeChangeMsg(0x0A) + *dump;
    ASSERT_EQ(expected.size(), 7 + 7 + 12002);
    const QByteArray got = instrument->waitFor(static_cast<int>(expected.size()), 15000);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes received differ from the bytes sent";
    EXPECT_TRUE(boxes.shown().empty());
}

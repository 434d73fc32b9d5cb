// The find by ID end to end over a JACK server (see support/jackfixture.h): a database that
// lists one file of the working folder under ID 3, the Load options off, the instrument's
// JACK port chosen in Preferences > MIDI out device; the find of an arrangement of that file,
// then of one of factory bank B, puts each select on the wire byte for byte.
#include "arrangements/frmarru.h"
#include "dbarr/frmfindid.h"
#include "files/dbarr.h"
#include "files/dbarrfile.h"
#include "files/fixtures.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "platform/bytes.h"
#include "support/jackmainwindow.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace v40;

namespace {

struct JackFindID : test::JackMainWindow {
    void beforeMain() override
    {
        // The database: Stage.arr of the start folder under ID 3.
        QByteArray db = DBArrEmptyImage(folder.folder());
        db.replace(DBArrSlotOffset(3), DBArrNameSize + 2, bytes::padRight("Stage", DBArrNameSize, ' ') + QByteArray("\x03\x00", 2));
        db[DBArrIdTableOffset] = 1;
        folder.write(QStringLiteral("d40DBArr"), db);
        QByteArray arr = test::arrImage();
        arr[32 + 164] = 'S'; // arrangement 12 is not empty
        folder.write(QStringLiteral("Stage.arr"), arr);
        FindIDActive = false;
    }
    void afterMain() override
    {
        FindIDActive = false;
        DBArrWinOpen = false;
        DBArrListRefill = nullptr;
    }
};

} // namespace

TEST_F(JackFindID, TheFoundArrangementsSelectReachesTheInstrument)
{
    for (const char* option : {"mnuCaricaArr", "mnuCaricaSty", "mnuCaricaPrg"})
        ASSERT_FALSE(main->Item(QLatin1String(option))->isChecked()) << option;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());

    ASSERT_TRUE(main->Item(QStringLiteral("mnuWFindID"))->isEnabled());
    main->Item(QStringLiteral("mnuWFindID"))->trigger();
    auto* find = qobject_cast<frmFindID*>(FrmFindID.data());
    ASSERT_TRUE(find);

    // ID 312: the file opens with arrangement 12 chosen and selected on the instrument.
    instrument->clear();
    find->Text1->setText(QStringLiteral("312"));
    find->CommOK->click();
    timers.runUntilIdle(1000);
    auto* window = qobject_cast<frmArrU*>(FrmArrUInst[1].data());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->List1->currentRow(), 1);
    const QByteArray user = test::Bytes({0xB0, 0x00, 0x00, 0xB0, 0x20, 0x01, 0xC0, 0x01});
    QByteArray got = instrument->waitFor(static_cast<int>(user.size()), 15000);
    EXPECT_TRUE(got == user) << got.toHex(' ').toStdString();
    EXPECT_FALSE(FindIDActive);

    // ID 211: factory bank B opens on its first arrangement and selects it.
    instrument->clear();
    find->Text1->setText(QStringLiteral("211"));
    find->CommOK->click();
    timers.runUntilIdle(1000);
    ASSERT_TRUE(ChildOpen(FrmArrABInst[WinArrB]));
    const QByteArray bankB = test::Bytes({0xB0, 0x00, 0x00, 0xB0, 0x20, 0x00, 0xC0, 0x40});
    got = instrument->waitFor(static_cast<int>(bankB.size()), 15000);
    EXPECT_TRUE(got == bankB) << got.toHex(' ').toStdString();
    EXPECT_FALSE(FindIDActive);
    EXPECT_TRUE(boxes.shown().empty());
}

// Edit > Copy, Paste and Cut on the real program windows, from the menu items and the
// program file window's Delete key.
#include "prgwindow.h"

#include "base/factorytables.h"
#include "files/windoc.h"
#include "programs/prglist.h"

#include <QPushButton>

using namespace v40;

namespace {

class PrgEditMenu : public test::PrgWindowTest {
protected:
    static void Select(ChildWindow* w, std::vector<int> rows)
    {
        w->Show();
        w->List1->setCurrentRow(rows.front());
        w->List1->clearSelection();
        for (int r : rows)
            w->List1->item(r)->setSelected(true);
        frmMain::instance()->MainMenuAgg();
    }
    static QString Row(ChildWindow* w, int i) { return w->List1->item(i)->text().trimmed(); }
    static void Delete(ChildWindow* w) { Key(static_cast<PrgListWindow*>(w), Qt::Key_Delete); }
    frmPrgUN* OpenLocked(const QString& name)
    {
        dialogs.queueChoice(folder.path(name), 0, true);
        item("mnuApriPrg")->trigger();
        return qobject_cast<frmPrgUN*>(FrmPrgUNInst[PrgSlot].data());
    }
};

} // namespace

TEST_F(PrgEditMenu, AFactoryProgramPastedBecomesAReferenceAndCutGoesBack)
{
    Start();
    file("Set.prg", test::PrgFile({{0, test::Program("Grand Piano")}}));
    frmPrgUN* w = Open("Set.prg");
    ASSERT_TRUE(w);
    item("mnuWProgB")->trigger();
    ChildWindow* bankB = FrmPcgAEInst[WinPrgB];
    ASSERT_TRUE(bankB);

    // Programs 23 and 24 of bank B.
    Select(bankB, {10, 11});
    ASSERT_TRUE(enabled("mnuCopia"));
    item("mnuCopia")->trigger();
    EXPECT_EQ(ClipKind, WinPrgB);

    Select(w, {3});
    ASSERT_TRUE(enabled("mnuIncolla"));
    item("mnuIncolla")->trigger();
    const QString name = QString::fromLatin1(bytes::rtrim(PrgNameField(WinPrgB, 10)));
    EXPECT_EQ(Row(w, 3), "14 *" + name);
    // The rows read as the window lists them when it opens: the label, " *" and the
    // 16-character name as stored.
    for (const int k : {3, 4}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(w->ListText(k), QString::fromLatin1(PrgFileRowText(w->Tag, k)));
        EXPECT_EQ(w->ListText(k).size(), 20);
        EXPECT_EQ(w->ListText(k).mid(4), QString::fromLatin1(PrgNameField(WinPrgB, 10 + k - 3)));
    }
    const PrgRecord ref = PrgRecordOf(w->Tag, 3, DocBodyPos);
    EXPECT_TRUE(ref.isReference());
    EXPECT_EQ(ref.refBank(), 0);
    EXPECT_EQ(ref.refProgram(), 74);
    EXPECT_EQ(w->Tag.mid(DocBodyPos - 1, 4), "KPGG");
    EXPECT_EQ(w->windowTitle(), "File Prg - Set.pgg (1) - MIDI Channel 1");
    EXPECT_FALSE(enabled("mnuIncolla")) << "the current row is taken now";

    // Delete cuts the references: the file is a .prg file again.
    Select(w, {3, 4});
    Delete(w);
    EXPECT_EQ(Row(w, 3), "14");
    EXPECT_EQ(Row(w, 4), "15");
    EXPECT_EQ(w->Tag.mid(DocBodyPos - 1, 4), "KORG");
    EXPECT_EQ(w->windowTitle(), "File Prg - Set.prg (1) - MIDI Channel 1");
    EXPECT_TRUE(w->CommLoad->isEnabled());
    // The last program too: "Load Prog" goes off.
    Select(w, {0});
    item("mnuTaglia")->trigger();
    EXPECT_FALSE(w->CommLoad->isEnabled());
    EXPECT_EQ(DocByte(w->Tag, HdrPrgModified), 1);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PrgEditMenu, DeleteOnAReadOnlyProgramFileShowsMessage17)
{
    Start();
    file("Locked.prg", test::PrgFile({{0, test::Program("Grand Piano")}}));
    frmPrgUN* w = OpenLocked("Locked.prg");
    ASSERT_TRUE(w);
    ASSERT_EQ(DocByte(w->Tag, HdrReadOnly), 1);
    Select(w, {0});
    const QByteArray before = w->Tag;
    Delete(w);
    EXPECT_EQ(w->Tag, before);
    EXPECT_EQ(Row(w, 0), "11  Grand Piano");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Read only file");
}

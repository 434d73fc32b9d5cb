// Edit > Copy, Paste and Cut and File > Print on the real arrangement and style windows,
// from the main window's menu items and the windows' Delete keys.
#include "arrwindow.h"

#include "arrangements/arrlist.h"
#include "arrangements/frmarrnew.h"
#include "arrangements/frmstyun.h"
#include "base/factorytables.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "support/recordingprinter.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace v40;
using test::Rec;

namespace {

QByteArray Style(const QByteArray& name, int len = 100)
{
    return test::style(name, len, name[0]);
}

// A style file: the named styles first, then "- empty -" styles up to entry 3.
QByteArray StyFile(std::vector<QByteArray> names)
{
    std::vector<QByteArray> styles;
    for (const QByteArray& n : names)
        styles.push_back(Style(n));
    while (styles.size() < 4)
        styles.push_back(Style("- empty -", 1176));
    return test::styBlock(styles);
}

class EditMenu : public test::ArrWindowTest {
protected:
    // Selects `rows` of the window's list, the first one current.
    static void Select(ChildWindow* w, std::vector<int> rows)
    {
        w->Show();
        w->List1->setCurrentRow(rows.front());
        w->List1->clearSelection();
        for (int r : rows)
            w->List1->item(r)->setSelected(true);
        // As after the user's click on the list.
        frmMain::instance()->MainMenuAgg();
    }
    static QString Row(ChildWindow* w, int i) { return w->List1->item(i)->text().trimmed(); }
    static void Delete(ChildWindow* w)
    {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(w->List1, &del);
    }
    // The style window Show Styles opened for the arrangement window's file.
    static frmStyUN* ShownStyles()
    {
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmStyUNInst[n]) && StyDocTab[n].ArrLinked == 1)
                return qobject_cast<frmStyUN*>(FrmStyUNInst[n].data());
        return nullptr;
    }
    frmStyUN* OpenSty(const QString& name)
    {
        dialogs.queueChoice(stem(name + ".sty"));
        item("mnuApriSty")->trigger();
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmStyUNInst[n]) && FrmStyUNInst[n]->windowTitle().contains(name + ".sty"))
                return qobject_cast<frmStyUN*>(FrmStyUNInst[n].data());
        return nullptr;
    }
};

} // namespace

TEST_F(EditMenu, ArrangementsMoveBetweenWindowsWithTheirUserStyle)
{
    Start();
    file("Src.arr", test::ArrFile({{0, Rec("Pop", 1, 1)}, {1, Rec("Jazz", 0, 3)}, {2, Rec("Left")}}));
    file("Src.sty", StyFile({"Soul", "Funk"}));
    file("Dst.arr", test::ArrFile({{0, Rec("Keep")}}));
    file("Dst.sty", StyFile({}));
    frmArrU* src = Open("Src");
    frmArrU* dst = Open("Dst");
    ASSERT_TRUE(src && dst);

    Select(src, {0, 1});
    main->MainMenuAgg();
    ASSERT_TRUE(enabled("mnuCopia"));
    item("mnuCopia")->trigger();
    EXPECT_EQ(ClipKind, WinArrFile);
    EXPECT_EQ(ListCellRead(ClipData, 0).text.trimmed(), "11 +Pop");
    EXPECT_TRUE(ListCellRead(ClipData, 1).selected);
    EXPECT_FALSE(ListCellRead(ClipData, 2).selected);
    EXPECT_EQ(src->Tag, ClipData);

    Select(dst, {5});
    main->MainMenuAgg();
    ASSERT_TRUE(enabled("mnuIncolla"));
    item("mnuIncolla")->trigger();
    EXPECT_EQ(Row(dst, 5), "16 +Pop");
    EXPECT_EQ(Row(dst, 6), "17  Jazz");
    EXPECT_EQ(Row(dst, 7), "18");
    EXPECT_EQ(StyDocEntryName(0, dst->Tag), "Funk");
    EXPECT_EQ(DocByte(dst->Tag, HdrStyModified), 1);
    EXPECT_EQ(DocByte(dst->Tag, HdrDocModified), 1);
    EXPECT_TRUE(dst->CommLoadArr->isEnabled());
    EXPECT_TRUE(dst->CommLoadSty->isEnabled());
    // The style box: the user styles, then the factory styles in use; row 5's style shown.
    EXPECT_EQ(dst->Combo1->itemText(0), "Funk (U11)");
    EXPECT_EQ(dst->Combo1->currentText(), "Funk (U11)");
    EXPECT_NE(dst->Combo1->findText(QString::fromLatin1(bytes::rtrim(StyleNames(3)))), -1);
    // The menus follow: the current row is taken now.
    EXPECT_FALSE(enabled("mnuIncolla"));
    EXPECT_TRUE(enabled("mnuCopia"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EditMenu, CuttingTheLastUserOfAStyleReopensTheStyleWindow)
{
    Start();
    file("Band.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}, {1, Rec("Rock")}}));
    file("Band.sty", StyFile({"Funk"}));
    frmArrU* arr = Open("Band");
    ASSERT_TRUE(arr);
    arr->CommShowSty->click();
    QPointer<frmStyUN> shown = ShownStyles();
    ASSERT_TRUE(shown);
    EXPECT_EQ(Row(shown, 0), "11  Funk");

    Select(arr, {0});
    Delete(arr);
    EXPECT_EQ(Row(arr, 0), "11");
    EXPECT_TRUE(ArrDocRecord(arr->Tag, 0).isEmpty());
    EXPECT_EQ(StyDocEntryName(0, arr->Tag), "- empty -");
    // No named style left: "Load Styles" goes off and saving will delete the style file.
    EXPECT_EQ(DocByte(arr->Tag, HdrStyLinked), 1);
    EXPECT_FALSE(arr->CommLoadSty->isEnabled());
    EXPECT_TRUE(arr->CommLoadArr->isEnabled());
    EXPECT_EQ(ClipKind, WinArrFile);
    // The style window closed and opens again on the next tick with the new block.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown && shown->isVisible());
    EXPECT_EQ(ShownStyles(), nullptr);
    timers.advance(10);
    frmStyUN* again = ShownStyles();
    ASSERT_TRUE(again);
    EXPECT_EQ(Row(again, 0), "11  - empty -");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown) << "the closed window is gone once the new one shows";

    // The cut arrangement is still in the copy: pasted back, it brings its style along.
    Select(arr, {10});
    item("mnuIncolla")->trigger();
    EXPECT_EQ(Row(arr, 10), "23 +Pop");
    EXPECT_EQ(StyDocEntryName(0, arr->Tag), "Funk");
    EXPECT_EQ(DocByte(arr->Tag, HdrStyLinked), 2);

    // Cutting every arrangement: "Load Arrang" and "Edit" go off.
    Select(arr, {1, 10});
    item("mnuTaglia")->trigger();
    EXPECT_FALSE(arr->CommLoadArr->isEnabled());
    EXPECT_FALSE(arr->CommEdit->isEnabled());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EditMenu, AStyleCutWithItsLastArrangementStaysCutAfterClosingWithYes)
{
    Start();
    file("Solo.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}, {1, Rec("Rock")}}));
    file("Solo.sty", StyFile({"Solo"}));
    frmArrU* arr = Open("Solo");
    ASSERT_TRUE(arr);
    ASSERT_NE(arr->Combo1->findText(QStringLiteral("Solo (U11)")), -1);
    // The user clicks the arrangement that uses "Solo", cuts it with the Delete key, closes
    // the window and answers Yes to saving the changes.
    arr->Show();
    Click(arr, 0);
    Delete(arr);
    ASSERT_EQ(StyDocEntryName(0, arr->Tag), "- empty -");
    boxes.queueAnswers({6});
    ASSERT_TRUE(arr->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // No named style was left: the style file is gone with it.
    EXPECT_FALSE(QFile::exists(stem("Solo.sty")));

    // Opened again, the file shows what was closed on: "Solo" does not come back, and there
    // are no styles to load or show.
    frmArrU* again = Open("Solo");
    ASSERT_TRUE(again);
    EXPECT_EQ(Row(again, 0), "11");
    EXPECT_EQ(Row(again, 1), "12  Rock");
    EXPECT_EQ(again->Combo1->findText(QStringLiteral("Solo (U11)")), -1);
    EXPECT_EQ(StyDocEntryName(0, again->Tag), "- empty -");
    EXPECT_FALSE(again->CommLoadSty->isEnabled());
    EXPECT_FALSE(again->CommShowSty->isEnabled());
    ASSERT_EQ(boxes.shown().size(), 1u) << "only the save question";
}

TEST_F(EditMenu, APastedUserStyleReachesTheStyleWindowOfTheFile)
{
    Start();
    file("Band.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
    file("Band.sty", StyFile({"Funk"}));
    file("Src.arr", test::ArrFile({{0, Rec("Jazz", 1, 0)}}));
    file("Src.sty", StyFile({"Soul"}));
    frmArrU* arr = Open("Band");
    frmArrU* src = Open("Src");
    ASSERT_TRUE(arr && src);
    arr->CommShowSty->click();
    QPointer<frmStyUN> shown = ShownStyles();
    ASSERT_TRUE(shown);
    EXPECT_EQ(Row(shown, 1), "12  - empty -");

    Select(src, {0});
    item("mnuCopia")->trigger();
    Select(arr, {5});
    item("mnuIncolla")->trigger();
    ASSERT_EQ(Row(arr, 5), "16 +Jazz");
    ASSERT_EQ(StyDocEntryName(1, arr->Tag), "Soul");

    // The style window of the file shows the block the arrangement now points into, so a
    // style put there by hand can no longer replace "Soul" under the pasted arrangement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    timers.advance(10);
    frmStyUN* again = ShownStyles();
    ASSERT_TRUE(again);
    EXPECT_EQ(Row(again, 1), "12  Soul");
    EXPECT_EQ(again->Tag.mid(StyDocBlockPos - 1), arr->Tag.mid(ArrDocStyPos - 1));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EditMenu, ALockedDocumentIsRefusedFromEveryEntry)
{
    Start();
    file("Mine.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* arr = Open("Mine");
    ASSERT_TRUE(arr);
    Select(arr, {0});
    item("mnuCopia")->trigger();
    Option("mnuRdOnly", true);
    const QByteArray before = arr->Tag;
    // The Delete key of a document without its read-only flag reaches Cut, which refuses.
    Delete(arr);
    Select(arr, {3});
    main->mnuIncolla_Click();
    main->mnuTaglia_Click();
    EXPECT_EQ(arr->Tag, before);
    ASSERT_EQ(boxes.shown().size(), 3u);
    for (const auto& box : boxes.shown()) {
        EXPECT_EQ(box.text, "Read only file");
        EXPECT_EQ(box.title, "");
    }
    Option("mnuRdOnly", false);
    // A copy of another family is not pasted.
    item("mnuStyA")->trigger();
    main->mnuCopia_Click();
    Select(arr, {3});
    main->mnuIncolla_Click();
    EXPECT_EQ(arr->Tag, before);
}

TEST_F(EditMenu, StylesMoveBetweenStyleWindowsAndReachTheArrangement)
{
    Start();
    file("Band.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
    file("Band.sty", StyFile({"Funk"}));
    file("Other.sty", StyFile({"Soul", "Disco"}));
    frmArrU* arr = Open("Band");
    arr->CommShowSty->click();
    frmStyUN* shown = ShownStyles();
    frmStyUN* other = OpenSty("Other");
    ASSERT_TRUE(shown && other);

    Select(other, {0, 1});
    item("mnuCopia")->trigger();
    EXPECT_EQ(ClipKind, WinStyFile);
    Select(shown, {1});
    main->MainMenuAgg();
    ASSERT_TRUE(enabled("mnuIncolla"));
    item("mnuIncolla")->trigger();
    EXPECT_EQ(Row(shown, 1), "12  Soul");
    EXPECT_EQ(Row(shown, 2), "13  Disco");
    EXPECT_EQ(shown->Text1[1]->text().trimmed(), "100");
    EXPECT_EQ(shown->Text2[0]->text().trimmed(), QString::number(100 + 100 + 100 + 1176));
    EXPECT_EQ(shown->Text3->text(), QString::number(shown->Tag.size() - 669));
    // The arrangement window shares the block.
    EXPECT_EQ(arr->Tag.mid(ArrDocStyPos - 1), shown->Tag.mid(StyDocBlockPos - 1));
    EXPECT_EQ(DocByte(arr->Tag, HdrStyModified), 1);

    // Cut on the style window: "- empty -" in place, the arrangement keeps pointing at it.
    Select(shown, {0});
    Delete(shown);
    EXPECT_EQ(Row(shown, 0), "11  - empty -");
    EXPECT_EQ(shown->Text1[0]->text().trimmed(), "1176");
    EXPECT_EQ(StyDocEntryName(0, arr->Tag), "- empty -");
    EXPECT_EQ(ArrDocRecord(arr->Tag, 0).userStyle(), 0);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EditMenu, AStylePastedAfterTheLastNamedStyleWasCutIsTheFilesAgain)
{
    Start();
    file("Band.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
    file("Band.sty", StyFile({"Funk"}));
    file("Other.sty", StyFile({"Soul"}));
    frmArrU* arr = Open("Band");
    ASSERT_TRUE(arr);
    arr->CommShowSty->click();
    // Cutting the last user of "Funk" leaves no named style: StyLinked 1, Load Styles off,
    // and the style window comes back on the emptied block.
    Select(arr, {0});
    Delete(arr);
    ASSERT_EQ(DocByte(arr->Tag, HdrStyLinked), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    timers.advance(10);
    frmStyUN* shown = ShownStyles();
    frmStyUN* other = OpenSty("Other");
    ASSERT_TRUE(shown && other);

    // A style pasted there is in the arrangement window's block, which is the file's again.
    Select(other, {0});
    item("mnuCopia")->trigger();
    Select(shown, {1});
    item("mnuIncolla")->trigger();
    ASSERT_EQ(StyDocEntryName(1, arr->Tag), "Soul");
    EXPECT_EQ(DocByte(arr->Tag, HdrStyLinked), 2);
    EXPECT_TRUE(arr->CommLoadSty->isEnabled());
    EXPECT_TRUE(boxes.shown().empty());
}

// A style file left with three styles, entry 3 absent and entries 4..15 still listing 60000
// bytes each with nothing behind them: 1424 bytes, which the program opens (its reader stops
// at the first absent entry).
QByteArray StaleLengthsFile()
{
    QByteArray block = test::styBlock({Style("Rock", 400), Style("Pop", 400), Style("Jazz", 400)});
    for (int k = 4; k < 16; ++k) {
        block[24 + 4 * k] = static_cast<char>(60000 & 0xFF);
        block[25 + 4 * k] = static_cast<char>(60000 >> 8);
    }
    return block;
}

TEST_F(EditMenu, AStylePastedIntoTheGapOfAFileWithLengthsLeftBehindSavesAFileThatOpens)
{
    Start();
    file("Holed.sty", StaleLengthsFile());
    file("Other.sty", StyFile({"Funk", "Soul"}));
    frmStyUN* holed = OpenSty("Holed");
    frmStyUN* other = OpenSty("Other");
    ASSERT_TRUE(holed && other);
    ASSERT_EQ(holed->Text3->text(), "1424");

    other->Show();
    ClickRow(other->List1, 1);
    main->MainMenuAgg(); // as Select does after the click
    ASSERT_TRUE(enabled("mnuCopia"));
    item("mnuCopia")->trigger();
    holed->Show();
    ClickRow(holed->List1, 3);
    main->MainMenuAgg(); // as Select does after the click
    ASSERT_TRUE(enabled("mnuIncolla"));
    item("mnuIncolla")->trigger();
    EXPECT_EQ(Row(holed, 3), "14  Soul");
    EXPECT_EQ(holed->Text3->text(), "1524");
    // The lengths behind the filled gap had no styles: they are gone, so is group 1's size.
    EXPECT_EQ(holed->Text1[4]->text().trimmed(), "0");
    EXPECT_EQ(holed->Text2[1]->text().trimmed(), "0");
    EXPECT_FALSE(holed->CommLoadStyGrp[1]->isEnabled());

    holed->Show();
    item("mnuSalva")->trigger();
    const QByteArray written = folder.read("Holed.sty");
    EXPECT_EQ(written.size(), 1524);
    EXPECT_EQ(StyBlkUsedLen(written), 1524);
    EXPECT_TRUE(boxes.shown().empty());

    // Opened again, the four styles are there.
    holed->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmStyUN* again = OpenSty("Holed");
    ASSERT_TRUE(again);
    EXPECT_EQ(Row(again, 0), "11  Rock");
    EXPECT_EQ(Row(again, 3), "14  Soul");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text.toStdString();
}

TEST_F(EditMenu, AnArrangementPastedWithItsStyleIntoACompanionBlockWithLengthsLeftBehindSavesAFileThatOpens)
{
    Start();
    file("Band.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
    file("Band.sty", StaleLengthsFile());
    file("Src.arr", test::ArrFile({{0, Rec("Rumba")}, {1, Rec("Disco", 1, 1)}}));
    file("Src.sty", StyFile({"Funk", "Soul"}));
    frmArrU* band = Open("Band");
    frmArrU* src = Open("Src");
    ASSERT_TRUE(band && src);

    src->Show();
    Click(src, 1);
    main->MainMenuAgg(); // as Select does after the click
    ASSERT_TRUE(enabled("mnuCopia"));
    item("mnuCopia")->trigger();
    band->Show();
    Click(band, 5);
    main->MainMenuAgg(); // as Select does after the click
    ASSERT_TRUE(enabled("mnuIncolla"));
    item("mnuIncolla")->trigger();
    EXPECT_EQ(Row(band, 5), "16 +Disco");
    EXPECT_EQ(StyDocEntryName(3, band->Tag), "Soul") << "the style went into the gap";
    EXPECT_EQ(ArrDocRecord(band->Tag, 5).userStyle(), 3);

    band->Show();
    item("mnuSalva")->trigger();
    const QByteArray written = folder.read("Band.sty");
    EXPECT_EQ(written.size(), 1524);
    EXPECT_EQ(StyBlkUsedLen(written), 1524);
    EXPECT_TRUE(boxes.shown().empty());
    frmStyUN* styles = OpenSty("Band");
    ASSERT_TRUE(styles);
    EXPECT_EQ(Row(styles, 3), "14  Soul");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text.toStdString();
}

TEST_F(EditMenu, ANewArrangementWindowTakesPastedArrangements)
{
    Start();
    file("Src.arr", test::ArrFile({{0, Rec("Pop")}, {1, Rec("Jazz", 0, 3)}}));
    frmArrU* src = Open("Src");
    Select(src, {0, 1});
    item("mnuCopia")->trigger();
    item("mnuNuovoArr")->trigger();
    auto* fresh = qobject_cast<frmArrNew*>(FrmArrNewInst[1].data());
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->CommLoadArr->isEnabled());
    Select(fresh, {0});
    item("mnuIncolla")->trigger();
    EXPECT_EQ(Row(fresh, 0), "11  Pop");
    EXPECT_EQ(Row(fresh, 1), "12  Jazz");
    EXPECT_TRUE(fresh->CommLoadArr->isEnabled());
    // The template's four styles, then the two factory styles in use.
    ASSERT_EQ(fresh->Combo1->count(), 6);
    EXPECT_EQ(fresh->Combo1->itemText(4), QString::fromLatin1(bytes::rtrim(StyleNames(0))));
    EXPECT_EQ(fresh->Combo1->currentText(), QString::fromLatin1(bytes::rtrim(StyleNames(0))));
    Select(fresh, {0, 1});
    item("mnuTaglia")->trigger();
    EXPECT_EQ(Row(fresh, 0), "11");
    EXPECT_FALSE(fresh->CommLoadArr->isEnabled());
}

TEST_F(EditMenu, PrintFromTheMenus)
{
    Start();
    test::RecordingPrinter printer;
    file("Set.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* arr = Open("Set");
    ASSERT_TRUE(arr);
    arr->Show();
    main->MainMenuAgg();
    ASSERT_TRUE(enabled("mnuStampaLista"));
    item("mnuStampaLista")->trigger();
    ASSERT_EQ(printer.lines().size(), 66u);
    EXPECT_TRUE(printer.lines()[2].text.startsWith("U11 Pop"));
    item("mnuStampaTabella")->trigger();
    EXPECT_EQ(printer.lines()[66].text, "Set.ARR");
    EXPECT_EQ(printer.docsEnded(), 2);

    // Without a printer: the message, nothing printed.
    printer.available = false;
    item("mnuStampaLista")->trigger();
    EXPECT_EQ(printer.docsEnded(), 2);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Print error");
    EXPECT_EQ(boxes.shown()[0].title, "Print");
}

/*
 * Shows a fixed-size About dialog: a title label and a default OK button, placed from twips
 * measurements converted to pixels. The constructor builds the widgets. Form_Load marks the About
 * layout row open, moves the box to the top left corner and disables the Help menu's About item so
 * only one box can be open. It then fills the title and text from the language table and focuses
 * OK. Form_Unload sets the row back to closed and re-enables the item.
 */
#include "mainwin/frmabout.h"

#include "base/messages.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "platform/twips.h"

#include <QLabel>
#include <QPushButton>

namespace v40 {

namespace {

// The design, in twips.
constexpr int ClientWidth = 7845;
constexpr int ClientHeight = 5235;
// QRect takes left, top, width and height, here all in twips, and ToPixels converts them when the
// button is placed.
const QRect OkRect(240, 4464, 444, 276);
constexpr int TitleLeft = 48;
constexpr int TitleTop = 48;

constexpr int TextAbout = 30;       // "Informazioni su " / "About "
constexpr int TextDescription = 129; // the program and the instruments it serves
constexpr int TextVersion = 131;     // "Versione 4.0, ..." / "Version 4.0, ..."

} // namespace

frmAbout::frmAbout()
    : ChildWindow(WinAbout)
{
    setObjectName(QStringLiteral("frmAbout"));
    // A fixed dialog border: a title and a close box, no minimise or maximise button.
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    lblTitolo = new QLabel(Body());
    lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    QPalette palette = lblTitolo->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    lblTitolo->setPalette(palette);
    // Only the position is set here; the size comes from adjustSize in Form_Load, once the text is
    // known.
    lblTitolo->move(twipsToPixelsX(TitleLeft), twipsToPixelsY(TitleTop));

    cmdOK = new QPushButton(QStringLiteral("OK"), Body());
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ToPixels(OkRect));
    // As the default button, OK is pressed by Enter from anywhere in the dialog.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });

    const QSize client(twipsToPixelsX(ClientWidth), twipsToPixelsY(ClientHeight));
    // The body is fixed at the design's client size, and the window adds its own frame margins
    // around it, so the client area matches the design whatever the frame's thickness.
    Body()->setFixedSize(client);
    const QMargins frame = contentsMargins();
    setFixedSize(client + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
}

void frmAbout::Form_Load()
{
    // State 1 marks the About row open, and Form_Unload puts 0 back.
    WinLayout[WinAbout].State = 1;
    move(0, 0);
    // Disabling the menu item keeps a second box from being opened while this one is up.
    frmMain::SetItemEnabled("mnuInfo", false);
    setWindowTitle(LangText(TextAbout) + QStringLiteral("Varudor40"));
    lblTitolo->setText(LangText(TextDescription) + QStringLiteral("\nVarudor40\n") + LangText(TextVersion));
    // The label grows to fit the three-line text; without this it would keep its default size and
    // cut the text.
    lblTitolo->adjustSize();
    // The kind, a zero and three blanks.
    Tag = WinDocTool(WinAbout) + QByteArray(3, ' ');
    cmdOK->setFocus();
}

void frmAbout::Form_Unload()
{
    WinLayout[WinAbout].State = 0;
    frmMain::SetItemEnabled("mnuInfo", true);
}

void frmAbout::cmdOK_Click()
{
    close();
}

ChildWindow* NewFrmAbout()
{
    return new frmAbout;
}

} // namespace v40

/*
 * Runs the first-run language choice. languageDialog hands out either an installed LanguageDialog
 * or the built-in one, whose choose shows frmLingua modally and reads its result. The dialog lays
 * out its controls in twips, widens itself when the question does not fit, and turns the picked
 * option into 1 or 2, which only OK makes final.
 */
#include "startup/frmlingua.h"

#include "platform/twips.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace v40 {

namespace {

// This is the default that languageDialog returns while nothing is installed. It holds no state,
// so one static instance serves every call.
QtLanguageDialog qtLanguageDialog;
LanguageDialog* installed = nullptr;

// Places a control by its design position and size in twips.
void placeTwips(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsRect(left, top, width, height));
}

} // namespace

int QtLanguageDialog::choose()
{
    frmLingua dialog;
    // Blocks until the window closes; closing it without OK leaves chosenLanguage at 0.
    dialog.exec();
    return dialog.chosenLanguage();
}

LanguageDialog& languageDialog()
{
    return installed ? *installed : qtLanguageDialog;
}

void setLanguageDialog(LanguageDialog* dialog)
{
    installed = dialog;
}

frmLingua::frmLingua(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmLingua"));
    setFont(QFont(QStringLiteral("Arial"), 9));
    setFixedSize(twipsToPixelsX(3750), twipsToPixelsY(1800));

    // Created in tab order: OK first, so it also holds the focus.
    CommOK = new QPushButton(QStringLiteral("&OK"), this);
    CommOK->setObjectName(QStringLiteral("CommOK"));
    placeTwips(CommOK, 1320, 1368, 972, 336);
    CommOK->setDefault(true);
    Label1 = new QLabel(QStringLiteral("Scegliere una lingua / Choose a language"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    placeTwips(Label1, 96, 168, 3588, 252);
    const char* names[2] = {"Italiano", "English"};
    for (int i = 0; i < 2; ++i) {
        Option1[i] = new QRadioButton(QString::fromLatin1(names[i]), this);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        placeTwips(Option1[i], 792, 576 + 360 * i, 2340, 300);
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    }
    connect(CommOK, &QPushButton::clicked, this, &frmLingua::CommOK_Click);
    fitLabel();
    CommOK->setFocus();
    Form_Load();
}

void frmLingua::fitLabel()
{
    // Where Arial is missing a wider font stands in: widen the dialog so the whole question
    // shows, keeping every control centred as designed.
    const int extra = Label1->fontMetrics().horizontalAdvance(Label1->text()) + 6 - Label1->width();
    // Extra is the text's width plus 6 spare pixels, minus the label's width; zero or less means
    // the text fits. For example, text 250 pixels wide in a 240-pixel label gives extra 16: the
    // dialog grows by 16, the other controls move 8 right, and the label widens by 16.
    if (extra <= 0)
        return;
    setFixedSize(width() + extra, height());
    for (QWidget* control : {static_cast<QWidget*>(CommOK), static_cast<QWidget*>(Option1[0]),
                             static_cast<QWidget*>(Option1[1])})
        control->move(control->x() + extra / 2, control->y());
    Label1->resize(Label1->width() + extra, Label1->height());
}

void frmLingua::Form_Load()
{
    LangChosen = false;
    LangIndex = 0;
    setWindowTitle(QStringLiteral("Morvek v 4.0"));
}

void frmLingua::Option1_Click(int index)
{
    if (index < 0 || index > 1)
        return;
    // Option 0 (Italian) maps to 1 and option 1 (English) maps to 2, so 0 stays free to mean that
    // nothing has been picked.
    LangIndex = index == 0 ? 1 : 2;
    Option1[index]->setChecked(true);
}

void frmLingua::CommOK_Click()
{
    if (LangIndex == 0)
        return; // no language picked yet: the dialog stays
    LangChosen = true;
    accept();
}

} // namespace v40

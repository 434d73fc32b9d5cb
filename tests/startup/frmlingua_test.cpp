/*
 * Checks the language dialog as a user drives it. It opens with neither option checked, OK as the
 * focused default button, and a fixed size converted from twips. chosenLanguage() stays 0 until OK
 * accepts a checked option, then gives 1 for the first option and 2 for the second. OK with
 * nothing checked leaves the dialog open, and closing it after a click but before OK still gives
 * 0.
 */
#include "platform/twips.h"
#include "startup/frmlingua.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace v40;

TEST(frmLingua, OpensWithoutAChoiceAndWithOkFocused)
{
    frmLingua dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Morvek v 4.0");
    EXPECT_EQ(dialog.Label1->text(), "Scegliere una lingua / Choose a language");
    EXPECT_EQ(dialog.Option1[0]->text(), "Italiano");
    EXPECT_EQ(dialog.Option1[1]->text(), "English");
    EXPECT_FALSE(dialog.Option1[0]->isChecked());
    EXPECT_FALSE(dialog.Option1[1]->isChecked());
    EXPECT_TRUE(dialog.CommOK->isDefault());
    EXPECT_EQ(dialog.focusWidget(), dialog.CommOK);
    EXPECT_EQ(dialog.size(), QSize(twipsToPixelsX(3750), twipsToPixelsY(1800)));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed border";
    EXPECT_EQ(dialog.chosenLanguage(), 0);
}

TEST(frmLingua, OkWithoutAChoiceKeepsTheDialogOpen)
{
    frmLingua dialog;
    dialog.show();
    dialog.CommOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.chosenLanguage(), 0);
}

TEST(frmLingua, TheLastOptionBeforeOkIsTheChoice)
{
    frmLingua dialog;
    dialog.show();
    dialog.Option1[0]->click();
    // Only the option checked when OK is pressed counts, so the earlier click on the first option
    // is overridden.
    dialog.Option1[1]->click();
    dialog.CommOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenLanguage(), 2);

    frmLingua italian;
    italian.show();
    italian.Option1[0]->click();
    italian.CommOK->click();
    EXPECT_EQ(italian.chosenLanguage(), 1);
}

TEST(frmLingua, ClosingAfterAChoiceButBeforeOkGivesNoLanguage)
{
    frmLingua dialog;
    dialog.show();
    dialog.Option1[1]->click();
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.chosenLanguage(), 0);
}

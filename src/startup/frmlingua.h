#pragma once
// The language choice of the first run. StartupLoad asks through the installed
// LanguageDialog layer: the program's one shows the modal window frmLingua, tests install a
// double that answers from a script.
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace v40 {

class LanguageDialog {
public:
    virtual ~LanguageDialog() = default;
    // Asks for the language: 1 Italian, 2 English, 0 when the dialog was closed without a
    // choice accepted by OK.
    virtual int choose() = 0;
};

// Shows frmLingua modally.
class QtLanguageDialog : public LanguageDialog {
public:
    int choose() override;
};

// The installed layer (the Qt one unless another was installed).
LanguageDialog& languageDialog();
// Installs `dialog` (not owned); nullptr goes back to the Qt implementation.
void setLanguageDialog(LanguageDialog* dialog);

// The modal language window: two options and OK. OK without a choice does nothing; closing
// the window any other way (title bar, Escape), even after picking an option, ends it
// without a language, and the program then ends.
class frmLingua : public QDialog {
    Q_OBJECT
public:
    explicit frmLingua(QWidget* parent = nullptr);

    // 1 or 2 once OK has accepted a choice, else 0.
    int chosenLanguage() const { return LangChosen ? LangIndex : 0; }

    void Option1_Click(int index);
    void CommOK_Click();

    QLabel* Label1 = nullptr;
    QRadioButton* Option1[2] = {nullptr, nullptr};
    QPushButton* CommOK = nullptr;

private:
    void Form_Load();
    void fitLabel();

    int LangIndex = 0;   // the option picked, 0 until one is
    bool LangChosen = false;
};

} // namespace v40

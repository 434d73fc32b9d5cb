#pragma once
// The message-box layer: every modal question or notice of the program and the busy
// (hourglass) pointer go through the one installed MessageBoxes object. The program installs
// the Qt implementation; tests install a recording double that answers from a script, so no
// test ever waits on a dialog.
#include <QString>

namespace v40 {

// Box styles as the callers pass them: buttons plus the exclamation icon.
enum MsgStyle : int {
    MsgOkExclamation = 48,          // OK
    MsgYesNoCancelExclamation = 51, // Yes, No, Cancel
    MsgYesNoExclamation = 52,       // Yes, No
    // Added to a style: the second button (No) is the default, the one Enter presses; the
    // first one is otherwise. A question whose Yes destroys something asks so.
    MsgDefaultButton2 = 256,
};

// Buttons a box returns.
enum MsgAnswer : int {
    AnswerOk = 1,
    AnswerCancel = 2,
    AnswerYes = 6,
    AnswerNo = 7,
};

// The captions of the boxes' buttons ("&" marks the access key). The layer knows no
// language: the program sets the captions of its language at start.
struct MsgButtonTexts {
    QString yes = QStringLiteral("&Yes");
    QString no = QStringLiteral("&No");
    QString cancel = QStringLiteral("Cancel");
    QString ok = QStringLiteral("OK");
    bool operator==(const MsgButtonTexts&) const = default;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a modal box and returns the button chosen (MsgAnswer).
    virtual int show(int style, const QString& title, const QString& text) = 0;
    // Sets the main window's pointer: true the hourglass, false the default.
    virtual void setBusyPointer(bool busy) = 0;
};

// Modal QMessageBox boxes, each at least as wide as its whole title, with the captions of
// msgButtonTexts(), opened after StopInputRepeats, and the application's override cursor.
class QtMessageBoxes : public MessageBoxes {
public:
    int show(int style, const QString& title, const QString& text) override;
    void setBusyPointer(bool busy) override;

private:
    bool busy_ = false;
};

// A modal box takes the mouse, so the release of a button held down before it opened never
// reaches its control: every scroll bar or slider still pressed and every repeating button
// still down lets go now, so no repeat runs on behind the box (a slider arrow stepping on
// and sending at every step). Each Qt box and dialog of the platform layers calls it as it
// opens.
void StopInputRepeats();

// The installed implementation (the Qt one unless another was installed).
MessageBoxes& messageBoxes();
// Installs `boxes` (not owned); nullptr goes back to the Qt implementation.
void setMessageBoxes(MessageBoxes* boxes);
// The captions every box shows on its buttons from now on (the English ones until set).
void setMsgButtonTexts(const MsgButtonTexts& texts);
const MsgButtonTexts& msgButtonTexts();

} // namespace v40

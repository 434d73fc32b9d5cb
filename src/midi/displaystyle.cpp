#include "midi/displaystyle.h"

#include <QComboBox>
#include <QLineEdit>

#include <QWidget>

namespace v40 {

void ApplyDisplayStyle(QWidget* field, bool darkGrey)
{
    // A style sheet rather than a palette, so a drop-down list's closed box and its open
    // list look alike under every style.
    const QString back = darkGrey ? QStringLiteral("#404040") : QStringLiteral("#000000");
    field->setStyleSheet(QStringLiteral("color: #00FF00; background-color: %1; "
                                        "selection-color: #000000; selection-background-color: #00FF00;")
                             .arg(back));
}

void ShowFromStart(QComboBox* box)
{
    QLineEdit* edit = box->lineEdit();
    if (!edit)
        return;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { edit->setCursorPosition(0); });
}

ValueLabel::ValueLabel(QWidget* parent, bool display) : QLabel(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
    if (display)
        ApplyDisplayStyle(this);
}

} // namespace v40

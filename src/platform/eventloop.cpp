/*
 * Sets QT_NO_GLIB to 1 only when the environment lacks it.
 */
#include "platform/eventloop.h"

#include <QByteArray>
#include <QtGlobal>

namespace v40 {

void ChooseEventLoop()
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}

} // namespace v40

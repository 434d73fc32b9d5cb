// The bare Qt window scripts/startbench.sh compares the program's start with: a main window
// holding an MDI area, maximised, as the program's main window is, and nothing else. With
// --jack it also opens a JACK client before the window shows, as a plain program that plays
// through JACK does: jack_client_open and jack_activate, one after the other.
#include "startup/startprobe.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

#include <jack/jack.h>

#include <cstdlib>
#include <cstring>

namespace {

void silent(const char*) {}

jack_client_t* openJackClient()
{
    jack_set_error_function(silent);
    jack_set_info_function(silent);
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    const int options = JackNoStartServer | (server ? JackServerName : 0);
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Varudor40Bare", static_cast<jack_options_t>(options), &status, server);
    if (client)
        jack_activate(client);
    return client;
}

} // namespace

int main(int argc, char** argv)
{
    const bool jack = argc > 1 && std::strcmp(argv[1], "--jack") == 0;
    QApplication app(argc, argv);
    v40::StartProbeInstall();
    jack_client_t* client = jack ? openJackClient() : nullptr;
    QMainWindow window;
    window.setCentralWidget(new QMdiArea(&window));
    window.showMaximized();
    const int result = QApplication::exec();
    if (client)
        jack_client_close(client);
    return result;
}

// The program lumivex.
#include "LumivexApp.h"
#include "ThreadWaits.h"

int main(int argc, char** argv) {
    lumivex::platform::RestartWithShortThreadWaits(argv);
    lumivex::CLumivexApp app(argc, argv);
    if (!app.InitInstance()) return app.ExitInstance(0);
    // The program ends when its main window has closed.
    app.setQuitOnLastWindowClosed(true);
    return app.ExitInstance(app.exec());
}

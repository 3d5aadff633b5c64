// The program's entry: start-up constants and translation, then the
// application object and its event loop. Command-line arguments are ignored.
#include "app/builder_app.h"

int main(int argc, char** argv) {
    return orvane::app::run_program(argc, argv, new orvane::app::BuilderApp());
}

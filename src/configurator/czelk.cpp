// CZELK [configuration file]: writes a board's mode table into the viewer's executable.
#include "configurator/czelk.h"

#include <cstdlib>

int main(int argc, char** argv) {
    return configure_viewer(argc, argv, std::malloc);
}

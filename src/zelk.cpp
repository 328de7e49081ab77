// The viewer's executable: the host front ends running ZELK on the stand-in PC, whose board is
// built from the mode table carried in this program.
#include "display/mode_table.h"
#include "host/host.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    const host::program_description zelk = {"ZELK", "1.0", zelk_main, mode_block_bytes()};
    return host::run_host(argc, argv, zelk);
}

// The viewer's executable: the host front ends running ZELK on the stand-in PC, whose board is
// built from the mode table carried in this program.
#include "convert/convert.h"
#include "display/mode_table.h"
#include "host/host.h"
#include "readers/refusal.h"
#include "shell/entry.h"

namespace {

const char* const machine_notes =
    "On the ega machine, type /a (the smallest mode that holds the picture) or /m11\n"
    "(640x350, 16 colours) before the picture's name: ZELK's default 16-colour mode is\n"
    "640x480, which an EGA does not have (\"This mode not supported.\").\n";

} // namespace

int main(int argc, char** argv) {
    const host::program_description zelk = {
        .name = "ZELK",
        .version = "1.0",
        .entry = zelk_main,
        .mode_block = mode_block_bytes(),
        .closing_notes = refusal_notes,
        .path_limit = typed_path_limit,
        .machine_notes = machine_notes,
        .drive_file_base = "$$DRIVE",
        .convert =
            [](std::vector<std::string> args) {
                return convert::run_convert(args, mode_block_bytes());
            },
        .convert_help = convert::convert_help,
    };
    return host::run_host(argc, argv, zelk);
}

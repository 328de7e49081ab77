// The viewer's executable: the host front ends running ZELK on the stand-in PC, whose board is
// built from the mode table carried in this program.
#include "convert/convert.h"
#include "display/mode_table.h"
#include "host/host.h"
#include "readers/refusal.h"
#include "shell/entry.h"

namespace {

const char* const exit_statuses =
    "  0        the program ended normally (also: headless, no key left to type)\n"
    "  2        a critical DOS error (\"File read/write error-drive may be open ...\")\n"
    "  130      stopped: Ctrl-Break, or the window was closed\n"
    "  255-246  the program's failures: 255 cannot open (and the fatal start-up errors),\n"
    "           254 not a valid file, 253 file error, 252 output file, 251 not enough\n"
    "           memory, 250 image and screen sizes conflict, 249 mode not supported,\n"
    "           248 8514/A interface missing, 247-246 bad code in a GIF or TIFF file\n"
    "  other    with /r: the result of the program's run (27: ESC was pressed)\n"
    "  234      --convert: a file was not converted (each one named on standard error)\n";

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
        .exit_statuses = exit_statuses,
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

// The viewer's executable: the host front ends running ZELK on the stand-in PC, whose board is
// built from the mode table carried in this program.
#include "convert/convert.h"
#include "display/mode_table.h"
#include "host/host.h"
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
    "  237      --convert: a file was not converted (each one named on standard error)\n";

} // namespace

int main(int argc, char** argv) {
    const host::program_description zelk = {"ZELK",
                                            "1.0",
                                            zelk_main,
                                            mode_block_bytes(),
                                            exit_statuses,
                                            [](std::vector<std::string> args) {
                                                return convert::run_convert(args,
                                                                            mode_block_bytes());
                                            },
                                            convert::convert_help};
    return host::run_host(argc, argv, zelk);
}

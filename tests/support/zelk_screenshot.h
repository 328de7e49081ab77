// The built viewer run headless as a user runs it, with its screenshot decoded: the one way the
// tests that compare a shown picture with a decoder's run the viewer.
#pragma once

#include "support/commands.h"
#include "support/decoded.h"

#include <filesystem>
#include <string>

namespace test_support {

// `zelk --headless OPTIONS --screenshot out.png /x0 /y0 /z SWITCHES FILE` in `folder` (OPTIONS the
// host's, such as "--machine vesa"; SWITCHES the program's): the screenshot, or an empty image
// when the run failed or wrote none.  The screenshot file is removed.
inline rgb_image zelk_screenshot(const std::filesystem::path& zelk,
                                 const std::filesystem::path& folder, const std::string& options,
                                 const std::string& switches, const std::string& file) {
    std::string in = "cd " + quoted(folder.string()) + " && ";
    std::string run = in + quoted(zelk.string()) + " --headless " + options +
                      " --screenshot out.png /x0 /y0 /z " + switches + " " + file +
                      " > /dev/null 2>&1";
    std::filesystem::remove(folder / "out.png");
    if (command_status(run, nullptr) != 0) return {};
    rgb_image shot = pnm_of(in + "pngtopnm out.png");
    std::filesystem::remove(folder / "out.png");
    return shot;
}

} // namespace test_support

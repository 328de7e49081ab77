// The program's arguments as DOS sees them: a host file or folder named on the host's command
// line (absolute or relative, with forward slashes, long names, blanks, any letters) becomes the
// DOS path the stand-in PC gives it, drive letter and 8.3 aliases included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// One of the program's switch forms: "/" and no other "/" after it (/a, /m11, /rn, /@SHOW,
// /?).  Such an argument stays a switch even when a host file of that name exists.
bool is_switch_form(std::string_view arg);

// The arguments with every one that is not a switch form and names an existing host file or
// folder replaced by its DOS path; the others unchanged.  Needs the machine started.
std::vector<std::string> dos_arguments(const std::vector<std::string>& args);

} // namespace host

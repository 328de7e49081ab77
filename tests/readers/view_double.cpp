/*
 * Stands in for the viewing commands: each call is recorded with its path and result, then
 * answered from the front of the test's queue.
 */
#include "view_double.h"

#include "viewing/view_commands.h"

namespace view_double {

std::vector<call> calls;
std::vector<int16_t> answers;

void reset() {
    calls.clear();
    answers.clear();
}

} // namespace view_double

[[gnu::weak]] int16_t view_commands(const char* path, int16_t result) {
    view_double::calls.push_back({path, result});
    if (view_double::answers.empty()) return 13;
    int16_t answer = view_double::answers.front();
    view_double::answers.erase(view_double::answers.begin());
    return answer;
}

// Slide shows run by the built viewer headless: a show without pauses only polls the keyboard,
// and the scripted keys still reach it.
#include "shell/exit_status.h"
#include "viewing/zelk_runs.h"

namespace {

using namespace zelk_runs;

class SlidesRun : public ZelkRuns {};

// Each delay that gives no pause (the delay is a signed 16-bit number of seconds): the show
// runs from picture to picture without waiting, ends at the scripted Esc, and without keys ends
// at the host's cap instead of running for ever.
TEST_F(SlidesRun, AShowWithoutPausesEndsAtTheScriptedKey) {
    make("convert-im6.q16 -size 16x8 xc:red R.GIF && convert-im6.q16 -size 16x8 xc:blue B.GIF");
    limits = "ulimit -t 60; ";
    for (const char* delay : {"0", "-5", "ABC", "32768", "65535"}) {
        SCOPED_TRACE(delay);
        make(std::string("printf 'D ") + delay + "\\r\\nR.GIF\\r\\nB.GIF\\r\\n' > S.SLD");
        EXPECT_EQ(run({"--keys", "wait:2000 Esc", "/@S"}), 0);
    }
    EXPECT_EQ(run({"/@S"}), exit_status("time_cap"));
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress_bar.h"

#include <cstdio>

#include "platform/terminal/clock.h"

namespace cli {
namespace {

// Draws the progress of a run on standard error by writing over the same line, which starts with a
// carriage return and has no newline. draw gets each step with the bar itself as its context, so
// the bar must outlive the run; end_line closes a line when the phase changes or the bar is
// destroyed.
const char* phase_name(pipeline::Phase phase) {
    switch (phase) {
        case pipeline::Phase::kBackup:
            return "backing up";
        case pipeline::Phase::kWrite:
            return "writing";
        case pipeline::Phase::kVerify:
            return "verifying";
    }
    return "";
}

}  // namespace

ProgressBar::~ProgressBar() {
    end_line();
}

void ProgressBar::end_line() {
    if (drawn_) fputc('\n', stderr);
    drawn_ = false;
}

// At most ten times a second, and the last byte of a write always.
void ProgressBar::draw(void* context, const pipeline::ProgressStep& step) {
    auto* bar = static_cast<ProgressBar*>(context);
    if (bar->drawn_ && step.phase != bar->phase_) bar->end_line();
    int64_t now = platform::clock().now_us();
    bool last = step.done == step.total;
    // The first step of a phase passes at once, since drawn_ is false after end_line.
    if (bar->drawn_ && !last && now - bar->last_draw_us_ < 100000) return;
    bar->phase_ = step.phase;
    bar->last_draw_us_ = now;
    bar->drawn_ = true;
    constexpr int kWidth = 30;
    // Rounds down: 50 percent gives 15 marks and 15 spaces, 99 percent 29 marks and one space.
    int filled = step.percent * kWidth / 100;
    fprintf(stderr, "\r%-10s [%.*s%*s] %3d%%, %3ld s left", phase_name(step.phase), filled,
            "##############################", kWidth - filled, "", step.percent, step.seconds_left);
    fflush(stderr);
}

}  // namespace cli

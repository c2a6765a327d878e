// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a run on the keypad as a bar on standard error, a line for each phase.
#pragma once

#include <cstdint>

#include "pipeline/progress.h"

namespace cli {

class ProgressBar {
  public:
    // Draws nothing unless `show`.
    explicit ProgressBar(bool show) : show_(show) {}
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // What the pipeline tells of its progress.
    pipeline::Progress progress() { return {show_ ? draw : nullptr, this}; }

  private:
    static void draw(void* context, const pipeline::ProgressStep& step);
    void end_line();

    bool show_;
    bool drawn_ = false;
    pipeline::Phase phase_ = pipeline::Phase::kBackup;
    int64_t last_draw_us_ = 0;
};

}  // namespace cli

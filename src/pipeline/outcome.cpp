// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/outcome.h"

namespace pipeline {

void fail(Outcome* outcome, Status status, const std::string& msg) {
    outcome->status = status;
    outcome->failed = true;
    outcome->msg = msg;
}

}  // namespace pipeline

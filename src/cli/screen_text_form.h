// The text form for the screen's Alt+L and Alt+S, through this layer's parser and writer.
#pragma once

#include "files/text_form.h"

namespace cli {

extern const TEXT_FORM kScreenTextForm;

}  // namespace cli

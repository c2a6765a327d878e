#include "files/text_form.h"

#include <cstring>

namespace {

const TEXT_FORM* the_text_form = nullptr;

}  // namespace

void set_text_form(const TEXT_FORM* text_form) {
    the_text_form = text_form;
}

const TEXT_FORM* text_form() {
    return the_text_form;
}

bool is_text_form_name(const char* name) {
    size_t length = strlen(name);
    return length >= 4 && strcmp(name + length - 4, ".txt") == 0;
}

bool begins_like_text(int first) {
    return first == 0xEF || first == '\t' || first == '\n' || first == '\r' ||
           (first >= 0x20 && first < 0x7F);
}

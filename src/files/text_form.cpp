#include "files/text_form.h"

#include <cstdio>
#include <cstring>

#include "cli/keymap_text.h"
#include "cli/snapshot.h"
#include "files/image.h"

namespace {

constexpr char PRESS_ANY_KEY[] = " | Press any key to continue";
constexpr int STATUS_CHARS = 79;

}  // namespace

bool is_text_form_name(const char* name) {
    size_t length = strlen(name);
    return length >= 4 && strcmp(name + length - 4, ".txt") == 0;
}

bool text_form_to_image(const std::string& text, uint8_t* buff, char* status) {
    cli::KeyMapSnapshot parsed;
    std::string error;
    cli::TextError where{};
    if (!cli::parse_keymap_text(text, "", &parsed, &error, &where)) {
        // What was expected too, where the line has room for it.
        int n = snprintf(status, STATUS_CHARS + 1, "Line %d, column %d: expected %s%s", where.line,
                         where.column, where.expected.c_str(), PRESS_ANY_KEY);
        if (n > STATUS_CHARS)
            snprintf(status, STATUS_CHARS + 1, "Load data error!!! line %d, column %d%s",
                     where.line, where.column, PRESS_ANY_KEY);
        return false;
    }
    // The image is built from the grid, which keeps its own map meanwhile.
    cli::KeyMapSnapshot own = cli::take_snapshot();
    cli::apply_snapshot(parsed);
    int length = sort_disk_buff(buff, DISK_BUFF_SIZE);
    cli::apply_snapshot(own);
    if (length < 0) {
        snprintf(status, STATUS_CHARS + 1, "Key map too large for a key map image%s",
                 PRESS_ANY_KEY);
        return false;
    }
    return true;
}

FileWriteResult write_text_form(const char* name) {
    std::string text = cli::format_keymap_text(cli::take_snapshot());
    return write_file_replacing(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

#include "cli/screen_text_form.h"

#include <cstdio>
#include <memory>

#include "cli/keymap_text.h"
#include "cli/map_files.h"
#include "cli/snapshot.h"
#include "files/image.h"

namespace cli {
namespace {

constexpr char kPressAnyKey[] = " | Press any key to continue";
constexpr int kStatusChars = 79;

bool text_form_to_image(const std::string& text, uint8_t* buff, char* status) {
    KeyMapSnapshot parsed;
    std::string error;
    TextError where{};
    if (!parse_keymap_text(text, "", &parsed, &error, &where)) {
        // What was expected too, where the line has room for it.
        int n = snprintf(status, kStatusChars + 1, "Line %d, column %d: expected %s%s", where.line,
                         where.column, where.expected.c_str(), kPressAnyKey);
        if (n > kStatusChars)
            snprintf(status, kStatusChars + 1, "Load data error!!! line %d, column %d%s",
                     where.line, where.column, kPressAnyKey);
        return false;
    }
    // The image is built from a key map of its own; the screen's is left as it is.
    std::unique_ptr<KEYMAP_SET> map = new_keymap_set();
    apply_snapshot(parsed, map.get());
    int length = sort_disk_buff(buff, DISK_BUFF_SIZE, *map);
    if (length < 0) {
        snprintf(status, kStatusChars + 1, "Key map too large for a key map image%s", kPressAnyKey);
        return false;
    }
    return true;
}

FileWriteResult write_text_form(const char* name) {
    std::string text = format_keymap_text(take_snapshot(gKeymapSet));
    return write_file_replacing(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

const TEXT_FORM kScreenTextForm = {text_form_to_image, write_text_form};

}  // namespace cli

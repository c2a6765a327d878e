// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/write_plan.h"

#include <cstring>

namespace {

struct IMAGE_FILL {
    KEYPAD_IMAGE* image;
    bool fits;
};

bool store_field(void* context, const MEMORY_FIELD& field) {
    IMAGE_FILL* fill = static_cast<IMAGE_FILL*>(context);
    if (field.address + field.length > KEYPAD_MEMORY_SIZE) {
        fill->fits = false;
        return true;
    }
    for (int i = 0; i < field.length; ++i) {
        fill->image->bytes[field.address + i] = field.bytes[i];
        bool counted = field.kind == FIELD_CONTENT && i < field.length - 1;
        fill->image->flags[field.address + i] = IMAGE_WRITTEN | (counted ? IMAGE_COUNTED : 0);
    }
    fill->image->flags[field.address + field.length - 1] |= IMAGE_FIELD_END;
    return true;
}

bool differs(const KEYPAD_IMAGE& held, const KEYPAD_IMAGE& wanted, int address) {
    if (!(wanted.flags[address] & IMAGE_WRITTEN)) return false;
    return !(held.flags[address] & IMAGE_WRITTEN) || held.bytes[address] != wanted.bytes[address];
}

// The first address from `address` on that differs, or KEYPAD_MEMORY_SIZE.
int next_difference(const KEYPAD_IMAGE& held, const KEYPAD_IMAGE& wanted, int address) {
    while (address < KEYPAD_MEMORY_SIZE && !differs(held, wanted, address)) ++address;
    return address;
}

// The last byte of the field that `address` lies in.
int field_end(const KEYPAD_IMAGE& wanted, int address) {
    while (!(wanted.flags[address] & IMAGE_FIELD_END)) ++address;
    return address;
}

bool is_command(uint8_t byte) {
    return byte == CMD_SET_ADDRESS || byte == CMD_CLOSE;
}

// Whether a run that ends at `end` may go on over the unchanged bytes up to `next`: they are all
// written by a full write, and no field that ends on the way is followed by a byte the keypad
// would take for a command.
bool may_join(const KEYPAD_IMAGE& wanted, int end, int next) {
    for (int address = end; address < next; ++address) {
        if (!(wanted.flags[address + 1] & IMAGE_WRITTEN)) return false;
        if ((wanted.flags[address] & IMAGE_FIELD_END) && is_command(wanted.bytes[address + 1]))
            return false;
    }
    return true;
}

}  // namespace

bool make_keypad_image(const KEYMAP_SET& map, KEYPAD_IMAGE* image) {
    memset(image, 0, sizeof *image);
    IMAGE_FILL fill = {image, true};
    for_each_field(map, store_field, &fill);
    return fill.fits;
}

void plan_write(const KEYPAD_IMAGE& held, const KEYPAD_IMAGE& wanted, WRITE_PLAN* plan) {
    plan->count = 0;
    int start = next_difference(held, wanted, 0);
    while (start < KEYPAD_MEMORY_SIZE) {
        int end = field_end(wanted, start);
        int next = next_difference(held, wanted, end + 1);
        while (next < KEYPAD_MEMORY_SIZE && next - end - 1 < RUN_OPENING_LENGTH &&
               may_join(wanted, end, next)) {
            end = field_end(wanted, next);
            next = next_difference(held, wanted, end + 1);
        }
        plan->runs[plan->count++] = {start, end - start + 1};
        start = next;
    }
}

void plan_full_write(const KEYPAD_IMAGE& wanted, WRITE_PLAN* plan) {
    static const KEYPAD_IMAGE nothing_known = {};
    plan_write(nothing_known, wanted, plan);
}

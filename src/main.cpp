#include "core/keymap.h"
#include "core/navigator.h"

int main() {
    reset_keymap();
    vrn718_main();
    return 0;
}

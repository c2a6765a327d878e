# SPDX-License-Identifier: GPL-3.0-or-later
# The README's two commands: `make run` and `make test`.
BUILD_DIR := build
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(SANITIZE),1)
BUILD_DIR := build-sanitize
CMAKE_FLAGS += -DVRN_SANITIZE=ON
endif

.PHONY: all run test test-deps bench deps build build-program fuzz fuzz-deps fuzz-build install uninstall \
	deb vm-test vm-deps

all: build

deps:
	@tools/ensure-deps

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR)

# Only the program: the tests, benchmarks and the VM peer wait for make test.
build-program: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) --target vrn718

# The program starts in RUN_DIR (your home folder), so the maps Alt+S saves land there and not
# in the source checkout; relative names in ARGS are taken from there too.
RUN_DIR ?= $(HOME)
run: build-program
	cd "$(RUN_DIR)" && "$(abspath $(BUILD_DIR))/vrn718" $(ARGS)

test-deps:
	@tools/ensure-deps test

test: test-deps build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j4

# make install [PREFIX=/usr/local] [DESTDIR=/staging]: the program, its manual page, its completion.
PREFIX ?= /usr/local
# What it put in place is listed, DESTDIR included, in $(BUILD_DIR)/installed-files.txt for make
# uninstall, which removes those files and nothing else.
install: build-program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	sed 's|^|$(DESTDIR)|' $(BUILD_DIR)/install_manifest.txt >$(BUILD_DIR)/installed-files.txt

uninstall:
	@tools/uninstall $(BUILD_DIR)/installed-files.txt

# make deb: a Debian package of the program in $(BUILD_DIR)/deb/, built with Debian's flags in
# $(BUILD_DIR)/deb-build (tools/make-deb).
deb: deps
	tools/make-deb $(BUILD_DIR)

bench: build
	@for b in $(BUILD_DIR)/bench_*; do echo "== $$b"; $$b || exit 1; done

# Fuzzing: CMake builds each target of fuzz/ with clang from the program's own library (in
# build-fuzz/), then each runs for FUZZ_SECONDS from the seeds in fuzz/seeds, with the corpus it
# grows kept under build-fuzz/.
FUZZ_SECONDS ?= 30
FUZZ_DIR := build-fuzz
FUZZ_RUN = -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_DIR)/

fuzz-deps:
	@tools/ensure-deps fuzz

$(FUZZ_DIR)/build.ninja: | fuzz-deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DVRN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++

fuzz-build: fuzz-deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) --target $(FUZZ_TARGETS)

# The longest inputs hold an image that fills the whole buffer: as a file, and in transfer form.
# A text key map of every key fits in 20000 bytes; a programming run of a full keypad in 5000.
FUZZ_TARGETS := fuzz_image_file fuzz_readout_stream fuzz_keymap_text fuzz_sim_keypad fuzz_write_plan \
	fuzz_escaping fuzz_terminfo fuzz_key_decoder fuzz_options
fuzz: fuzz-build
	@mkdir -p $(addprefix $(FUZZ_DIR)/corpus-,image readout text keypad plan escape terminfo keys \
		options)
	$(FUZZ_DIR)/fuzz_image_file $(FUZZ_RUN) -dict=fuzz/image.dict -max_len=10000 \
		$(FUZZ_DIR)/corpus-image fuzz/seeds/image
	$(FUZZ_DIR)/fuzz_readout_stream $(FUZZ_RUN) -dict=fuzz/image.dict -max_len=20000 \
		$(FUZZ_DIR)/corpus-readout fuzz/seeds/readout
	$(FUZZ_DIR)/fuzz_keymap_text $(FUZZ_RUN) -dict=fuzz/text.dict -max_len=20000 \
		$(FUZZ_DIR)/corpus-text fuzz/seeds/text
	$(FUZZ_DIR)/fuzz_sim_keypad $(FUZZ_RUN) -dict=fuzz/keypad.dict -max_len=5000 \
		$(FUZZ_DIR)/corpus-keypad fuzz/seeds/keypad
	$(FUZZ_DIR)/fuzz_write_plan $(FUZZ_RUN) -max_len=5000 $(FUZZ_DIR)/corpus-plan fuzz/seeds/plan
	$(FUZZ_DIR)/fuzz_escaping $(FUZZ_RUN) -max_len=4096 $(FUZZ_DIR)/corpus-escape fuzz/seeds/escape
	$(FUZZ_DIR)/fuzz_terminfo $(FUZZ_RUN) -dict=fuzz/terminfo.dict -max_len=4096 \
		$(FUZZ_DIR)/corpus-terminfo fuzz/seeds/terminfo
	$(FUZZ_DIR)/fuzz_key_decoder $(FUZZ_RUN) -dict=fuzz/keys.dict -max_len=1024 \
		$(FUZZ_DIR)/corpus-keys fuzz/seeds/keys
	$(FUZZ_DIR)/fuzz_options $(FUZZ_RUN) -max_len=1024 $(FUZZ_DIR)/corpus-options fuzz/seeds/options

# The tests through the real Linux driver, in QEMU (tools/vm-test): the cases, then the time per
# exchange.
vm-deps:
	@tools/ensure-deps vm

vm-test: vm-deps build
	tools/vm-test $(BUILD_DIR)

# Front door: every target installs what is missing first, then works offline.
# demo, install and deb need only what builds and runs qfx; test and bench
# also install the test tools (scripts/install-deps --test).
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
BENCH_ARGS ?=
PREFIX ?= /usr/local
DESTDIR ?=
# cmake --build runs make again below this one: no "Entering directory" lines.
MAKEFLAGS += --no-print-directory

# Set per target below: the packages (--test: the test tools too), the
# CMake options and the targets of the build.
DEPS :=
QFX_FLAGS :=
TARGETS :=

test test-asan bench: DEPS := --test
# A compiler warning fails the tested build, in both trees.
test test-asan: QFX_FLAGS := -DQFX_TESTS=ON -DQFX_WERROR=ON
bench: QFX_FLAGS := -DQFX_BENCH=ON
demo: TARGETS := --target qfx qfx-sample-board
install deb: TARGETS := --target qfx

.PHONY: all deps build test test-asan demo bench fuzz install uninstall deb clean

all: build

deps:
	@scripts/install-deps $(DEPS)

build: deps
	@cmake -S . -B $(BUILD) $(QFX_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) $(TARGETS)

# The whole suite, then the whole suite again under the sanitizers, so a
# memory fault fails it even where the plain run happens to pass.
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) test-asan

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DQFX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(QFX_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)

# BENCH_ARGS go to qfx-bench, e.g. "--only export --slow each" (bench/compare.cc).
bench: build
	@scripts/bench $(BUILD) $(BENCH_ARGS)

# libFuzzer targets (clang), each run for FUZZ_SECONDS on a scratch corpus.
fuzz:
	@scripts/install-deps clang libclang-rt-14-dev
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DQFX_FUZZ=ON -DQFX_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The optimised build, stripped of its debugging information.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

uninstall:
	rm -f "$(DESTDIR)$(PREFIX)/bin/qfx" "$(DESTDIR)$(PREFIX)/share/man/man1/qfx.1" \
	  "$(DESTDIR)$(PREFIX)/share/bash-completion/completions/qfx" \
	  "$(DESTDIR)$(PREFIX)/share/qfx/qfx-export.schema.json"
	-rmdir "$(DESTDIR)$(PREFIX)/share/qfx" 2>/dev/null

deb: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

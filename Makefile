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
test test-asan build-asan: QFX_FLAGS := -DQFX_TESTS=ON -DQFX_WERROR=ON
bench: QFX_FLAGS := -DQFX_BENCH=ON
demo: TARGETS := --target qfx qfx-sample-board
install deb: TARGETS := --target qfx

.PHONY: all deps build test test-plain build-asan test-asan-run test-asan demo bench fuzz install uninstall deb clean

all: build

deps:
	@scripts/install-deps $(DEPS)

build: deps
	@cmake -S . -B $(BUILD) $(QFX_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) $(TARGETS)

# The whole suite, then the whole suite again under the sanitizers, so a
# memory fault fails it even where the plain run happens to pass. The
# sanitized tree builds while the plain suite runs, which waits on
# processes and terminals much of the time; its log is shown if it fails.
# The layering probes, the package and the staged install test the build,
# not the code: the plain tree runs them. A start of the sanitized test
# program costs more than most of its tests, so that tree runs them in shares.
ASAN_FLAGS = -DQFX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DQFX_LAYER_PROBES=OFF -DQFX_PACKAGE_TESTS=OFF \
  -DQFX_TEST_SHARES=24

test: build
	@$(MAKE) -j2 test-plain build-asan
	@$(MAKE) test-asan-run

test-plain:
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

build-asan:
	@cmake -S . -B $(ASAN_BUILD) $(ASAN_FLAGS) $(QFX_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) >$(ASAN_BUILD)/build.log 2>&1 || \
	  { cat $(ASAN_BUILD)/build.log; echo "make: the sanitized build failed"; exit 1; }

test-asan-run:
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@$(MAKE) build-asan
	@$(MAKE) test-asan-run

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
	rm -f "$(DESTDIR)$(PREFIX)/bin/qfx" "$(DESTDIR)$(PREFIX)/share/man/man1/qfx.1.gz" \
	  "$(DESTDIR)$(PREFIX)/share/bash-completion/completions/qfx" \
	  "$(DESTDIR)$(PREFIX)/share/qfx/qfx-export.schema.json" \
	  "$(DESTDIR)$(PREFIX)/share/doc/qfx/copyright" "$(DESTDIR)$(PREFIX)/share/doc/qfx/changelog.gz"
	-rmdir "$(DESTDIR)$(PREFIX)/share/qfx" "$(DESTDIR)$(PREFIX)/share/doc/qfx" 2>/dev/null

deb: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

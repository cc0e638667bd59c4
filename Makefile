# Front door: short commands over the builds that CMakePresets.json lists,
# each by its presets (configure, build and test) in its folder,
# build/PRESET. `make test PRESET=clang` runs any preset's tests.
PRESET ?= release
# The CPU of `make test-cross`: one of the presets cross-ARCH.
ARCH ?= aarch64
WERROR ?= OFF
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
# make bench's amounts, as many as figures to quote need (fewer give a quick
# look): its pairs of alternating runs (PAIRS), and in the browsers its
# fresh pages (LAUNCHES) and towertime's runs on each (RUNS).
quoted_pairs = 21
PAIRS ?= $(quoted_pairs)
LAUNCHES ?= 5
RUNS ?= 6

# Ninja when it is installed; a build folder keeps the generator it was first configured with.
ifneq ($(shell command -v ninja 2>/dev/null),)
export CMAKE_GENERATOR ?= Ninja
endif

# The build folder of a preset, as CMakePresets.json makes it.
build_dir = build/$(1)
presets = $(shell cmake --list-presets 2>/dev/null | sed -n 's/^ *"\([^"]*\)".*/\1/p')
CROSS_ARCHES = $(patsubst cross-%,%,$(filter cross-%,$(presets)))

# What is missing is said with the Debian packages that bring it (cmake/debian-packages.txt).
missing = cmake/package-for.sh --missing $(1) >&2; exit 1
check_for = command -v $(1) >/dev/null 2>&1 || { $(call missing,$(1)); }
need = @$(call check_for,$(1))
# What CMake found missing, said again where it is needed.
require = @if [ -f $(call build_dir,$(1))/$(2)-unavailable.txt ]; then cat $(call build_dir,$(1))/$(2)-unavailable.txt >&2; exit 1; fi

# Building reports on standard error: what `make run` and `make view` print
# on standard output is the program's own.
# configure PRESET: in the preset's own folder.
configure = @$(call check_for,cmake); cmake/configure.sh $(call build_dir,$(1)) --preset $(1) -DTOWERS_WERROR=$(WERROR)
# build_only PRESET [TARGETS]: a preset's folder, configured before.
build_only = cmake --build --preset $(1) $(2) >&2
compile = $(call configure,$(1)) && $(call build_only,$(1),$(2))
# The tests of the build, as its test preset chooses them: all but the Wine
# tests, which make test-windows runs by the preset wine.
run_tests = ctest --preset $(1) -j $(JOBS) $(2)

.PHONY: all build run view test bench install uninstall sanitize test-libcxx cross test-cross test-cross-all windows \
	test-windows dist-windows web test-web bench-web solve-code lint fuzz coverage dist sign test-dist clean

all: build

build:
	$(call compile,$(PRESET))

# Each command builds what it runs: `make run` the benchmark alone (not the
# tests, which `make test` builds).
run:
	$(call compile,$(PRESET),--target towertime)
	@./$(call build_dir,$(PRESET))/towertime/towertime

view:
	$(call compile,$(PRESET),--target towerview)
	@./$(call build_dir,$(PRESET))/towerview/towerview

test: build
	$(call require,$(PRESET),tests)
	$(call run_tests,$(PRESET))

# ns per move and whole solves (Google Benchmark), then towertime against
# its peers, built by each compiler here: GCC's release build and, with
# clang++ installed, Clang's (bench/compare.sh): instructions, and printed
# seconds in alternating runs; then, with the browsers here, towertime in
# each of them (bench-web).
has_clang = $(shell command -v clang++ >/dev/null 2>&1 && echo yes)
# The browsers of the tests and what they need, as web/test/browsers.mjs
# lists them (each browser, WebKit's screen, the files' watch), and the web
# build's tools. Without node, browsers.mjs names none, and node itself is
# found missing.
browser_tools = wasm-opt node $$(node web/test/browsers.mjs tools 2>/dev/null)
need_browsers = @for tool in $(browser_tools); do command -v $$tool >/dev/null 2>&1 || { $(call missing,$$tool); }; done
has_browsers = $(shell for tool in $(browser_tools); do command -v $$tool >/dev/null 2>&1 || exit; done; echo yes)
bench:
	$(call configure,release)
	$(call require,release,bench)
	$(call build_only,release,--target tower_bench bench_programs detached)
	./$(call build_dir,release)/bench/tower_bench --benchmark_enable_random_interleaving=true
ifeq ($(has_clang),yes)
	$(call compile,clang,--target bench_programs)
endif
	QUOTED_PAIRS=$(quoted_pairs) bench/compare.sh $(PAIRS) $(call build_dir,release) $(if $(has_clang),$(call build_dir,clang))
ifeq ($(has_browsers),yes)
	$(MAKE) bench-web
else
	@echo "bench: no figures for the browsers, which need each browser, Node.js and the web build's tools (make test-web says which are missing)" >&2
endif

# The two programs into $(PREFIX)/bin, their manual pages into $(PREFIX)/share/man/man1.
programs = --target towertime towerview
install:
	$(call compile,$(PRESET),$(programs))
	cmake --install $(call build_dir,$(PRESET)) --prefix "$(abspath $(PREFIX))"

# Undoes `make install` with the same PREFIX: removes each file that it puts
# there (found by installing into a scratch folder), and leaves the folders.
uninstall:
	$(call compile,$(PRESET),$(programs))
	@staged=$$(mktemp -d) && trap 'rm -rf "$$staged"' EXIT && \
	DESTDIR="$$staged" cmake --install $(call build_dir,$(PRESET)) --prefix "$(abspath $(PREFIX))" >/dev/null && \
	(cd "$$staged" && find . ! -type d) | sed 's/^\.//' | while read -r file; do \
		if [ -e "$$file" ] || [ -L "$$file" ]; then rm -f -- "$$file" && echo "Removed: $$file"; fi; \
	done

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test PRESET=sanitize

# With LLVM's C++ library, as on macOS and FreeBSD; GoogleTest is built
# from source with it.
test-libcxx:
	$(call need,clang++)
	@echo '#include <cstdio>' | clang++ -stdlib=libc++ -x c++ -fsyntax-only - 2>/dev/null || { $(call missing,libc++); }
	$(MAKE) test PRESET=libcxx

# Linux on another CPU: Debian's cross compiler, and every test under
# qemu-user (`make test-cross ARCH=s390x`).
cross:
	@case " $(CROSS_ARCHES) " in *" $(ARCH) "*) ;; *) echo "ARCH must be one of: $(CROSS_ARCHES)" >&2; exit 1 ;; esac
	$(call compile,cross-$(ARCH))

test-cross: cross
	$(call require,cross-$(ARCH),tests)
	$(call run_tests,cross-$(ARCH))

# Every CPU of the cross builds, one after another.
test-cross-all:
	for arch in $(CROSS_ARCHES); do $(MAKE) test-cross ARCH=$$arch || exit 1; done

# Windows: both programs cross-compiled with MinGW-w64, tested under Wine.
windows:
	$(call compile,windows)

# The unit tests under Wine, then the programs on a terminal under Wine
# (driven by a harness built for this system, the preset wine), then the
# Wine launcher itself. On a busy machine Wine now and then starts a program
# wrongly (once a program found no console to read and ended at once), so
# a test that fails under Wine runs once more (the test presets windows and
# wine): a fault of ours fails twice.
test-windows: windows
	$(call require,windows,tests)
	$(call run_tests,windows)
	$(call compile,wine,--target wine_terminal_test)
	$(call require,wine,tests)
	$(call run_tests,wine)
	tests/release/wine_script_test.sh $(call build_dir,windows)

# The zip for Windows users, in the Windows build's folder, checked:
# towers-VERSION-windows-x86_64.zip
dist-windows: windows
	cd $(call build_dir,windows) && cpack
	tests/release/windows_zip_test.sh $(call build_dir,windows)/towers-*-windows-x86_64.zip

# The browser's site, in site/ of the web build's folder: the pages of both
# programs and the speed page, each one file that holds the programs as
# WebAssembly (WASI, with Asyncify on the wait for a key), the worker that
# runs them, and xterm.js as web/package-lock.json pins it. A page runs
# opened from the disk, alone or beside the others, and from any static
# server. The browser tests' own pages go to test-site/.
web_folder = $(abspath $(call build_dir,web))
web: web/node_modules/.package-lock.json
	$(call need,clang++)
	$(call need,wasm-opt)
	$(call compile,web)

web/node_modules/.package-lock.json: web/package.json web/package-lock.json
	$(call need,npm)
	cd web && npm ci --no-audit --no-fund >&2

# The site in each browser (web/test/browsers.mjs), served on a free
# port of this machine and opened from the disk (web/test/), after the
# checks of the pages' text, of the solve's loops in towertime's programs,
# of the page's reading of towertime's result line, and of the tests' server
# and waits.
solve_programs = towertime towertime_no_asyncify
test-web: web
	$(need_browsers)
	tests/release/site_pages.py $(web_folder)/site/*.html $(web_folder)/test-site/page_key_probe.html \
		$(web_folder)/test-site/solve_alone.html
	node web/test/solve-loop.mjs $(foreach program,$(solve_programs),\
		$(web_folder)/web/programs/$(program).wasm $(web_folder)/web/$(program).wasm-opt.txt)
	node --test web/test/towertime-result.test.mjs web/test/server.test.mjs web/test/drivers.test.mjs
	cd web && TOWERS_SITE=$(web_folder)/site TOWERS_TEST_SITE=$(web_folder)/test-site \
		node --test --test-concurrency=1 test/site.test.mjs

# towertime in each browser: its first runs on fresh pages, its settled
# runs, against the yardstick (bench.html), against its solve alone (the
# tests' own page, solve_alone.html) and against the native build
# (web/test/bench.mjs): the browsers' part of make bench.
bench-web: web
	$(need_browsers)
	$(call compile,release,--target towertime detached)
	cd web && TOWERS_SITE=$(web_folder)/site TOWERS_TEST_SITE=$(web_folder)/test-site \
		TOWERS_NATIVE=$(abspath $(call build_dir,release))/towertime/towertime \
		TOWERS_DETACHED=$(abspath $(call build_dir,release))/tests/programs/detached \
		PAIRS=$(PAIRS) LAUNCHES=$(LAUNCHES) RUNS=$(RUNS) node test/bench.mjs

# Each browser's machine code for towertime's solve, and where its time
# goes: its processes sampled while it solves (web/test/solve-code.mjs),
# for SAMPLE_SECONDS, the REGIONS hottest stretches of code printed.
SAMPLE_SECONDS ?= 2
REGIONS ?= 3
solve-code: web
	$(need_browsers)
	$(call need,perf)
	$(call need,objdump)
	cd web && TOWERS_SITE=$(web_folder)/site TOWERS_TEST_SITE=$(web_folder)/test-site \
		SAMPLE_SECONDS=$(SAMPLE_SECONDS) REGIONS=$(REGIONS) node test/solve-code.mjs

# clang-tidy (.clang-tidy) and cppcheck (tests/lint/cppcheck-suppressions.txt)
# over every translation unit of the Linux, the Windows and the browser build
# (the presets of LINT_PRESETS, configured only; the browser build's needs
# xterm.js from npm ci), and clang-format over every source file.
LINT_PRESETS ?= lint lint-windows lint-web
lint: web/node_modules/.package-lock.json
	$(call need,clang-tidy)
	$(call need,cppcheck)
	$(call need,clang-format)
	@$(call check_for,cmake)
	$(foreach preset,$(LINT_PRESETS),cmake/configure.sh $(call build_dir,$(preset)) --preset $(preset) -DTOWERS_WERROR=$(WERROR) &&) true
	tests/lint/lint.sh $(foreach preset,$(LINT_PRESETS),$(call build_dir,$(preset)))

# The key decoder's fuzz target for FUZZ_SECONDS, from the seed corpus in
# console/fuzz_corpus (new finds go to corpus/ in the fuzz build's folder,
# and a failing input to crash-* there, not the tree).
fuzz:
	$(call need,clang++)
	$(call compile,fuzz)
	mkdir -p $(call build_dir,fuzz)/corpus
	./$(call build_dir,fuzz)/console/key_decoder_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
		-artifact_prefix=$(call build_dir,fuzz)/ $(call build_dir,fuzz)/corpus console/fuzz_corpus

# Line and branch coverage of the programs' code: each as text, and both
# as HTML in coverage/index.html in the coverage build's folder. No threshold.
# The tests but the slow ones, whose hundreds of trials (make test and make
# sanitize run them) reach no line and no branch that the others do not.
coverage_of = gcovr -r . $(call build_dir,coverage) --exclude-unreachable-branches --exclude-throw-branches \
	--exclude '.*_test\.(cpp|h)' --exclude 'tests/' --exclude 'bench/' --exclude '$(call build_dir,coverage)/'
coverage:
	$(call need,gcovr)
	$(call compile,coverage)
	$(call require,coverage,tests)
	$(call run_tests,coverage,-LE 'wine|slow')
	mkdir -p $(call build_dir,coverage)/coverage
	$(coverage_of) --txt
	$(coverage_of) --branches --txt
	$(coverage_of) --html-details $(call build_dir,coverage)/coverage/index.html

# The release files, versioned, with their checksums, in dist/ (see
# packaging/dist.sh), signed with SIGNING_KEY (a gpg key of KEYS) when
# given; then the checks a user's download would pass. SIGNING_KEY reaches
# the scripts in their environment: as a value, never as text of the
# recipe's shell, nor of make's (its text as given, $ and all).
override SIGNING_KEY := $(value SIGNING_KEY)
export SIGNING_KEY
dist:
	packaging/dist.sh

# Signs dist/SHA256SUMS with SIGNING_KEY, a key of KEYS (packaging/sign.sh):
# a release made before, on this machine or another.
sign:
	packaging/sign.sh

test-dist:
	tests/release/dist_test.sh

# Every build's folder, and dist/.
clean:
	rm -rf build dist

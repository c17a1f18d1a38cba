# A thin layer over CMakePresets.json. Each target first installs what it needs. Every path
# that it hands on is quoted: PREFIX may hold blanks.
JOBS   ?= $(shell nproc)
PREFIX ?= /usr/local
# ccache hits across clones: paths inside the tree are hashed relative to it.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
FUZZ_SECONDS ?= 10
DEPS    = scripts/deps.sh
CTEST   = ctest --parallel $(JOBS)

.PHONY: all build demo test check bench install format format-check tidy headers docs-check \
        check-aarch64 check-asan check-tsan check-fuzz clean

all: build

# The default preset builds the tests too, and chooses them when it configures: every package
# that they need is installed before that.
build:
	@$(DEPS) build test
	cmake --preset default >/dev/null
	@ln -sf build/default/compile_commands.json compile_commands.json  # for editors and clangd
	cmake --build --preset default -j $(JOBS)

demo: build
	@$(DEPS) demo
	scripts/demo.sh build/default

test: build
	$(CTEST) --preset default

# What CI adds to the tests: style, static analysis, the Arm build under qemu-user, the
# sanitizers and a short run of every fuzzer.
check: format-check docs-check tidy headers check-aarch64 check-asan check-tsan check-fuzz

format:
	@$(DEPS) check
	scripts/format.sh fix

format-check:
	@$(DEPS) check
	scripts/format.sh check

# Every code block of the documents stands in a file under examples/, which the build compiles.
docs-check:
	@$(DEPS) check
	scripts/check_docs.sh

tidy: build
	@$(DEPS) check
	scripts/tidy.sh build/default $(JOBS)

headers:
	@$(DEPS) build test check
	cmake --preset default >/dev/null
	scripts/check_headers.sh build/default $(JOBS)

check-aarch64:
	@$(DEPS) build test check
	cmake --preset aarch64 >/dev/null
	cmake --build --preset aarch64 -j $(JOBS)
	$(CTEST) --preset aarch64

check-asan:
	@$(DEPS) build test
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	$(CTEST) --preset asan

check-tsan:
	@$(DEPS) build test
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	$(CTEST) --preset tsan

check-fuzz:
	@$(DEPS) build check
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/tidy.sh build/fuzz $(JOBS) fuzz
	scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS) $(JOBS)

bench:
	@$(DEPS) build bench
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	scripts/tidy.sh build/bench $(JOBS) benchmarks
	scripts/bench.sh build/bench

install:
	@$(DEPS) build
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	cmake --install build/release --prefix "$(PREFIX)"

clean:
	rm -rf build

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# ON makes every compiler warning an error (CI builds so).
WERROR ?= OFF

.PHONY: all brv demo test install asan clean

all: brv

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRV_WERROR=$(WERROR)

brv: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target brv samples

demo: brv
	$(BUILD)/brv $(BUILD)/samples/SAMPLE.IMG

test: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# bin/brv, share/man/man1/brv.1 and share/bash-completion/completions/brv
# under $(DESTDIR)$(PREFIX); the files written are listed in
# $(BUILD)/install_manifest.txt.
install: brv
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBRV_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-asan

# The libFuzzer targets (clang, ASan, UBSan) in build-fuzz, each run for
# FUZZ_SECONDS from a fixed seed; any finding fails. See fuzz/run_fuzzers.sh.
FUZZ_SECONDS ?= 60
.PHONY: fuzz fuzz-coverage
fuzz:
	BUILD=build-fuzz JOBS=$(JOBS) fuzz/run_fuzzers.sh $(FUZZ_SECONDS)

# Line coverage of every layer by the regression corpus (build-cov).
fuzz-coverage:
	BUILD=build-cov JOBS=$(JOBS) fuzz/coverage.sh

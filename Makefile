# Shortcuts for the scripts in scripts/.
SECONDS ?= 60
.PHONY: all run test sanitize fuzz bench deb clean

all:
	@bash scripts/build.sh

run:
	@bash scripts/run.sh

test:
	@bash scripts/test.sh

sanitize:
	@bash scripts/sanitize.sh

# Fuzzes every target for $(SECONDS) seconds in parallel.
fuzz:
	@bash scripts/fuzz.sh $(SECONDS)

bench:
	@bash bench/run.sh

# The Debian package, from the build in build/: build/package/vantor-bsp-editor_VERSION_ARCH.deb.
deb:
	@bash scripts/build.sh
	@cpack --config build/CPackConfig.cmake -B build/package

clean:
	rm -rf build build-asan build-fuzz build-bench

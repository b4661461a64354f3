# Shortcuts for the scripts in scripts/.
.PHONY: all run test clean

all:
	@bash scripts/build.sh

run:
	@bash scripts/run.sh

test:
	@bash scripts/test.sh

clean:
	rm -rf build

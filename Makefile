# An optimised Kelvo at the repository root, through CMake:
#   make [EXE=name] [-j]     builds ./name (default ./kelvo); ./name bench prints its signature
#   make clean               removes the build directory and the executable
# CXX, when given (make CXX=clang++), picks the compiler.
EXE ?= kelvo
BUILD_DIR ?= build-make
CMAKE ?= cmake
JOBS ?= $(shell nproc 2>/dev/null || echo 4)

CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release -DKELVO_BUILD_TESTS=OFF
ifneq ($(origin CXX),default)
  CMAKE_FLAGS += -DCMAKE_CXX_COMPILER=$(CXX)
endif

.PHONY: all clean FORCE

all: $(EXE)

# CMake decides what is out of date; the copy is refreshed every time.
$(EXE): FORCE
	@env -u MAKEFLAGS -u MFLAGS $(CMAKE) -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	@env -u MAKEFLAGS -u MFLAGS $(CMAKE) --build $(BUILD_DIR) --target kelvo -j $(JOBS)
	cp $(BUILD_DIR)/kelvo $@

clean:
	rm -rf $(BUILD_DIR) $(EXE)

FORCE:

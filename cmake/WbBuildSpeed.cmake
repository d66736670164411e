# Build speed: ccache when it is installed and no compiler launcher was chosen, so a second build
# of the same sources (another build folder, a clean rebuild, ./test.sh after ./run.sh) compiles
# only what changed.
#
# Precompiled headers were measured and left out: with GCC 12 at -O2 -g a shared precompiled copy
# of the C++ library, Qt, nlohmann/json and pugixml (220 MB per group) saved 5 to 30 % of a file's
# compile time (the code generation of what a file instantiates stays), one file got slower, and
# GCC then reports -Warray-bounds false positives from inside libstdc++ that it otherwise
# suppresses in system headers.
find_program(WB_CCACHE ccache)
if(WB_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${WB_CCACHE})
endif()

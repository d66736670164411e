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

# Most of a file's compile time is spent on the headers it includes (the C++ library, Qt,
# nlohmann/json, GoogleTest) and on the template code they instantiate; a target's files compiled
# together in batches pay for both once per batch instead of once per file.
option(WB_UNITY_BUILD "Compile each target's files in batches (a fresh build in about half the time)"
       ON)
if(WB_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

# Line tables only (file and line in backtraces, debuggers and perf): full debug information makes
# code generation a third slower. -DWB_FULL_DEBUG_INFO=ON for variables and types in a debugger.
option(WB_FULL_DEBUG_INFO "Full debug information in RelWithDebInfo builds" OFF)
if(NOT WB_FULL_DEBUG_INFO)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

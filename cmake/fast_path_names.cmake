# cmake -DQFX_SOURCE_DIR=DIR -DQFX_OUTPUT=FILE -P fast_path_names.cmake
#
# Writes FILE, a header that names every fast path of the sources under DIR:
# each literal name given to FastPathOn, once, sorted. The bench switches
# them off by these names.
include(${CMAKE_CURRENT_LIST_DIR}/file_matches.cmake)
file(GLOB_RECURSE sources ${QFX_SOURCE_DIR}/*.h ${QFX_SOURCE_DIR}/*.cc)
set(names "")
foreach(source IN LISTS sources)
  qfx_file_matches(found ${source} "FastPathOn\\(\"([^\"]+)\"\\)")
  list(APPEND names ${found})
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(LENGTH names count)
set(entries "")
foreach(name IN LISTS names)
  string(APPEND entries "\"${name}\", ")
endforeach()
file(WRITE ${QFX_OUTPUT} "// Made from the sources by cmake/fast_path_names.cmake.
#ifndef QFX_BENCH_FAST_PATH_NAMES_H_
#define QFX_BENCH_FAST_PATH_NAMES_H_

#include <array>
#include <string_view>

namespace qfx::bench {

inline constexpr std::array<std::string_view, ${count}> kFastPathNames = {${entries}};

}  // namespace qfx::bench

#endif
")

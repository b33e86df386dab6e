# cmake -DQFX_GUARDED_DIR=DIR -DQFX_STAMP=FILE -P layer_includes.cmake
#
# Refuses every include in DIR's sources and headers whose path has a ".."
# part or starts at "/". A layer's include path holds only the layers it
# may see, but a path relative to the including file, or one through a
# visible folder and back out of it, would reach any folder of the tree.
# Touches FILE when none is found.
include(${CMAKE_CURRENT_LIST_DIR}/file_matches.cmake)
file(GLOB sources ${QFX_GUARDED_DIR}/*.h ${QFX_GUARDED_DIR}/*.cc ${QFX_GUARDED_DIR}/*.in)
set(refused "")
foreach(source IN LISTS sources)
  qfx_file_matches(paths ${source} "#[ \t]*include[ \t]*[\"<]([^\">\n]*)[\">]")
  foreach(path IN LISTS paths)
    if(path MATCHES "(^|/)\\.\\.(/|$)" OR path MATCHES "^/")
      string(APPEND refused "\n  ${source}: #include \"${path}\" climbs out of its layer")
    endif()
  endforeach()
endforeach()
if(refused)
  message(FATAL_ERROR "includes that leave their layer by their path:${refused}\n"
                      "Name a header by its layer's folder, as in \"store/file_entry.h\".")
endif()
file(WRITE ${QFX_STAMP} "")

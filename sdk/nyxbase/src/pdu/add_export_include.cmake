# Puts the export macros in front of a header that protoc generated with
# dllexport_decl=NYXBASE_API, so that the header compiles on its own.
#   cmake -DHEADER=<file.pb.h> -P add_export_include.cmake
file(READ "${HEADER}" content)
set(include_line "#include \"nyx_export.h\"\n")
string(FIND "${content}" "${include_line}" at)
if(NOT at EQUAL 0)
  file(WRITE "${HEADER}" "${include_line}${content}")
endif()

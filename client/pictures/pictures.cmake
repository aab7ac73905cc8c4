# The client's pictures, rendered at build time from the icon theme that
# Debian ships (pictures.txt lists them) into the program folder, where the
# client and its tests read them. Included by the client's CMakeLists.txt,
# so that the pictures are outputs of the program folder's own directory.
find_program(NYX_RSVG_CONVERT rsvg-convert REQUIRED)
# Debian's own name of ImageMagick's convert first.
find_program(NYX_IM_CONVERT NAMES convert-im6.q16 convert REQUIRED)
set(NYX_ICON_THEME_DIR /usr/share/icons/Adwaita CACHE PATH
    "The icon theme the client's pictures are rendered from")

set(_pictures_dir ${CMAKE_CURRENT_LIST_DIR})
set(_pictures_out ${CMAKE_CURRENT_BINARY_DIR})
# Each rendering's digest, beside the program folder's pictures.
set(_pictures_digests ${CMAKE_CURRENT_BINARY_DIR}/pictures/rendered)
file(STRINGS ${_pictures_dir}/pictures.txt _picture_lines)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${_pictures_dir}/pictures.txt)
set(NYX_CLIENT_PICTURES)
foreach(line IN LISTS _picture_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(LENGTH fields count)
  if(count LESS 4)
    message(FATAL_ERROR "pictures.txt: bad line: ${line}")
  endif()
  list(GET fields 0 path)
  list(GET fields 1 icon)
  list(GET fields 2 colour)
  list(GET fields 3 size)
  set(kind png)
  if(count GREATER 4)
    list(GET fields 4 kind)
  endif()
  if(size MATCHES "^([0-9]+)x([0-9]+)$")
    set(width ${CMAKE_MATCH_1})
    set(height ${CMAKE_MATCH_2})
  else()
    set(width ${size})
    set(height ${size})
  endif()
  if(icon STREQUAL "-")
    # Drawn without a glyph (a mask).
    set(svg -)
    set(svg_depends)
  else()
    file(GLOB svg ${NYX_ICON_THEME_DIR}/scalable/*/${icon}-symbolic.svg
                  ${NYX_ICON_THEME_DIR}/scalable-up-to-32/*/${icon}-symbolic.svg)
    if(NOT svg)
      message(FATAL_ERROR "pictures.txt: the icon theme has no ${icon}-symbolic.svg")
    endif()
    list(GET svg 0 svg)
    set(svg_depends ${svg})
  endif()
  set(out ${_pictures_out}/${path})
  set(digest ${_pictures_digests}/${path}.sha256)
  add_custom_command(OUTPUT ${out} ${digest}
    COMMAND ${CMAKE_COMMAND} -DSVG=${svg} -DCOLOR=${colour} -DWIDTH=${width}
            -DHEIGHT=${height} -DKIND=${kind} -DOUT=${out} -DDIGEST=${digest}
            -DRSVG=${NYX_RSVG_CONVERT} -DCONVERT=${NYX_IM_CONVERT}
            -P ${_pictures_dir}/render_picture.cmake
    DEPENDS ${svg_depends} ${_pictures_dir}/render_picture.cmake
    COMMENT "Rendering ${path}"
    VERBATIM)
  list(APPEND NYX_CLIENT_PICTURES ${out})
endforeach()
add_custom_target(client_pictures DEPENDS ${NYX_CLIENT_PICTURES})

# The pictures compiled into the program, each resource file into the
# group whose code opens it (its Q_INIT_RESOURCE name is the file's).
foreach(pair room_pictures:roompages head_modify:settings lists_images:lists)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 qrc)
  list(GET pair 1 group)
  configure_file(${_pictures_dir}/${qrc}.qrc.in
                 ${_pictures_out}/pictures/${qrc}.qrc @ONLY)
  set(source)
  qt5_add_resources(source ${_pictures_out}/pictures/${qrc}.qrc)
  set_source_files_properties(${source} PROPERTIES SKIP_AUTOGEN ON)
  nyx_sources(${group} SOURCES ${source} DEPENDS client_pictures)
endforeach()

# Every picture the program reads, the style sheets' and the compiled-in
# ones, is in the staged program folder, and every one it reads from the
# folder is the theme's rendering, not a file copied over it.
add_test(NAME corvala.staged_pictures
  COMMAND /usr/bin/python3 ${_pictures_dir}/staged_pictures_check.py
          ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}
          ${_pictures_digests})
set_tests_properties(corvala.staged_pictures PROPERTIES LABELS unit)
# The check itself, on small program folders of its own.
add_test(NAME corvala.staged_pictures_check
  COMMAND /usr/bin/python3 ${_pictures_dir}/staged_pictures_check_test.py)
set_tests_properties(corvala.staged_pictures_check PROPERTIES LABELS unit)
nyx_label_needs(unit client_resources)

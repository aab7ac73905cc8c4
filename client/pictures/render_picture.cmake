# Renders one picture of the client from a symbolic icon of the theme.
#   cmake -DSVG=<icon> -DCOLOR=<#rrggbb> -DWIDTH=<px> -DHEIGHT=<px>
#         -DKIND=png|badge|disc|tile|spin|mask -DOUT=<file> -DDIGEST=<file>
#         -DRSVG=<rsvg-convert> -DCONVERT=<ImageMagick convert>
#         -P render_picture.cmake
# DIGEST receives the SHA-256 of the picture as rendered, so that a check of
# the program folder can tell the rendering from a file copied over it.
# Symbolic icons are drawn in one colour; the recolouring is done here, in
# one place, by replacing every fill of the icon with the given colour.
cmake_minimum_required(VERSION 3.25)

foreach(v SVG COLOR WIDTH HEIGHT KIND OUT DIGEST RSVG)
  if(NOT DEFINED ${v} OR "${${v}}" STREQUAL "")
    message(FATAL_ERROR "render_picture: ${v} missing")
  endif()
endforeach()
# A mask is drawn, not an icon: the theme gives it no glyph.
if(KIND STREQUAL "mask" AND NOT SVG STREQUAL "-")
  message(FATAL_ERROR "render_picture: a mask takes no icon (-)")
endif()

get_filename_component(out_dir "${OUT}" DIRECTORY)
get_filename_component(out_name "${OUT}" NAME_WE)
set(work "${out_dir}/.render-${out_name}")
file(MAKE_DIRECTORY "${out_dir}" "${work}")

# The glyph's colour: a badge and a disc carry a white glyph on the colour.
set(glyph_colour "${COLOR}")
if(KIND STREQUAL "badge" OR KIND STREQUAL "disc")
  set(glyph_colour "#ffffff")
endif()
if(NOT KIND STREQUAL "mask")
  file(READ "${SVG}" text)
  string(REGEX REPLACE "fill=\"#[0-9a-fA-F]+\"" "fill=\"${glyph_colour}\"" text "${text}")
  string(REGEX REPLACE "fill:#[0-9a-fA-F]+" "fill:${glyph_colour}" text "${text}")
  string(REGEX REPLACE "<svg " "<svg fill=\"${glyph_colour}\" " text "${text}")
  file(WRITE "${work}/glyph.svg" "${text}")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "render_picture: ${ARGN} failed (${rc}): ${err}")
  endif()
endfunction()

if(KIND STREQUAL "png" AND WIDTH EQUAL HEIGHT)
  run("${RSVG}" -w ${WIDTH} -h ${HEIGHT} -o "${OUT}" "${work}/glyph.svg")
elseif(KIND STREQUAL "png")
  # Symbolic icons are square: a glyph of the shorter side, centred on the
  # picture, keeps its shape where stretching would squash it.
  if(WIDTH LESS HEIGHT)
    set(side ${WIDTH})
  else()
    set(side ${HEIGHT})
  endif()
  run("${RSVG}" -w ${side} -h ${side} -o "${work}/glyph.png" "${work}/glyph.svg")
  run("${CONVERT}" "${work}/glyph.png" -background none -gravity center
      -extent ${WIDTH}x${HEIGHT} "PNG32:${OUT}")
elseif(KIND STREQUAL "badge")
  # The glyph takes five eighths of the square, centred on it.
  math(EXPR glyph "${WIDTH} * 5 / 8")
  math(EXPR last "${WIDTH} - 1")
  math(EXPR radius "${WIDTH} / 5")
  run("${RSVG}" -w ${glyph} -h ${glyph} -o "${work}/glyph.png" "${work}/glyph.svg")
  run("${CONVERT}" -size ${WIDTH}x${WIDTH} xc:none -fill "${COLOR}"
      -draw "roundrectangle 0,0,${last},${last},${radius},${radius}"
      "${work}/glyph.png" -gravity center -composite "PNG32:${OUT}")
elseif(KIND STREQUAL "disc")
  # A badge on a circle: the glyph takes five eighths of it.
  math(EXPR glyph "${WIDTH} * 5 / 8")
  math(EXPR centre "${WIDTH} / 2")
  math(EXPR edge "${WIDTH} - 1")
  run("${RSVG}" -w ${glyph} -h ${glyph} -o "${work}/glyph.png" "${work}/glyph.svg")
  run("${CONVERT}" -size ${WIDTH}x${WIDTH} xc:none -fill "${COLOR}"
      -draw "ellipse ${centre},${centre} ${centre},${centre} 0,360"
      "${work}/glyph.png" -gravity center -composite "PNG32:${OUT}")
elseif(KIND STREQUAL "tile")
  # A place to drop something: the glyph, a quarter of the side, on the
  # style sheet's light panel grey inside its border grey.
  math(EXPR glyph "${WIDTH} / 4")
  math(EXPR last_x "${WIDTH} - 1")
  math(EXPR last_y "${HEIGHT} - 1")
  run("${RSVG}" -w ${glyph} -h ${glyph} -o "${work}/glyph.png" "${work}/glyph.svg")
  run("${CONVERT}" -size ${WIDTH}x${HEIGHT} "xc:#f6f8fa" -fill none
      -stroke "#d0d7de" -draw "rectangle 0,0,${last_x},${last_y}"
      "${work}/glyph.png" -gravity center -composite "PNG32:${OUT}")
elseif(KIND STREQUAL "mask")
  # The avatar editor's frame: the colour (alpha included, #rrggbbaa)
  # outside a circle that fills the square but for a twentieth of its side,
  # the circle clear and ringed in white.
  math(EXPR centre "${WIDTH} / 2")
  math(EXPR radius "${WIDTH} / 2 - ${WIDTH} / 26")
  math(EXPR ring_y "${centre} - ${radius}")
  run("${CONVERT}" -size ${WIDTH}x${HEIGHT} "xc:${COLOR}"
      ( -size ${WIDTH}x${HEIGHT} xc:none -fill white
        -draw "circle ${centre},${centre} ${centre},${ring_y}" )
      -compose DstOut -composite -compose Over
      -fill none -stroke "#ffffffdc" -strokewidth 2
      -draw "circle ${centre},${centre} ${centre},${ring_y}"
      "PNG32:${OUT}")
elseif(KIND STREQUAL "spin")
  # Twelve frames, a twelfth of a turn apart, 80 ms each.
  run("${RSVG}" -w ${WIDTH} -h ${HEIGHT} -o "${work}/glyph.png" "${work}/glyph.svg")
  set(frames)
  foreach(i RANGE 0 11)
    math(EXPR angle "${i} * 30")
    run("${CONVERT}" "${work}/glyph.png" -background none -virtual-pixel none
        -distort SRT ${angle} "${work}/frame${i}.png")
    list(APPEND frames "${work}/frame${i}.png")
  endforeach()
  run("${CONVERT}" -delay 8 -dispose Background -loop 0 ${frames} "${OUT}")
else()
  message(FATAL_ERROR "render_picture: unknown kind ${KIND}")
endif()
file(REMOVE_RECURSE "${work}")
file(SHA256 "${OUT}" digest)
file(WRITE "${DIGEST}" "${digest}\n")

# The application icon: the project's SVG drawn as PNGs in every size a face needs.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(VEMTO_ICON_SVG ${PROJECT_SOURCE_DIR}/assets/vemto.svg)
set(VEMTO_ICON_SIZES 256 96 48 32 16)

# vemto_draw_icon(<out_var> <dir>): rules drawing <dir>/vemto-<size>.png for
# each size; sets <out_var> to the PNGs, largest first.
function(vemto_draw_icon out_var dir)
  set(pngs)
  foreach(size IN LISTS VEMTO_ICON_SIZES)
    set(png ${dir}/vemto-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${VEMTO_ICON_SVG}
      DEPENDS ${VEMTO_ICON_SVG}
      COMMENT "Drawing the ${size}px icon")
    list(APPEND pngs ${png})
  endforeach()
  set(${out_var} ${pngs} PARENT_SCOPE)
endfunction()

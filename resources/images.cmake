# Built-in images. Each picture becomes raw 8-bit RGBA with ImageMagick at build time and is embedded as
# straight-alpha 0xAARRGGBB words. The icons come from the public-domain tango-icon-theme package (installed
# by scripts/install-deps); the menu button is drawn here.
find_program(VESTRIK_CONVERT convert)
if(NOT VESTRIK_CONVERT)
  message(FATAL_ERROR "ImageMagick's 'convert' is needed to build the built-in images; run scripts/install-deps")
endif()
set(VESTRIK_ICON_DIR /usr/share/icons/Tango/16x16 CACHE PATH "16x16 icons of the tango-icon-theme package")

# name | width | height | icon file under VESTRIK_ICON_DIR, or "draw:menubutton"
set(VESTRIK_BUILTIN_IMAGES
  ":cat-accessories.png|16|16|categories/applications-accessories.png"
  ":cat-development.png|16|16|categories/applications-development.png"
  ":cat-games.png|16|16|categories/applications-games.png"
  ":cat-graphics.png|16|16|categories/applications-graphics.png"
  ":cat-internet.png|16|16|categories/applications-internet.png"
  ":cat-multimedia.png|16|16|categories/applications-multimedia.png"
  ":cat-office.png|16|16|categories/applications-office.png"
  ":cat-other.png|16|16|categories/applications-other.png"
  ":cat-settings.png|16|16|categories/preferences-desktop.png"
  ":cat-system.png|16|16|categories/applications-system.png"
  ":menubutton.png|40|20|draw:menubutton"
  ":self-settings.png|16|16|categories/preferences-system.png"
  ":default-button.png|18|18|mimetypes/application-x-executable.png"
  ":folder.png|16|16|places/folder.png"
)

# The menu button: a blue rounded button with a list mark and a down arrow, drawn at four times the size
# and reduced with a box filter for smooth edges.
set(VESTRIK_MENUBUTTON_DRAWING
  -size 160x80 "gradient:#8cb4e4-#2c5d9c" -alpha set
  "(" -size 160x80 xc:none -fill white -draw "roundrectangle 0,0 159,79 16,16" ")"
  -compose DstIn -composite -compose Over
  -fill none -stroke "#1f477e" -strokewidth 4 -draw "roundrectangle 2,2 157,77 14,14"
  -stroke "rgba(255,255,255,0.35)" -draw "line 16,6 143,6"
  -stroke none -fill white
  -draw "roundrectangle 24,20 63,27 3,3" -draw "roundrectangle 24,36 63,43 3,3"
  -draw "roundrectangle 24,52 63,59 3,3"
  -draw "polygon 96,32 132,32 114,52"
  -filter box -resize 40x20)

set(image_dir ${CMAKE_BINARY_DIR}/builtin_images)
file(MAKE_DIRECTORY ${image_dir})
set(manifest "")
set(raw_files "")
set(index 0)
foreach(entry ${VESTRIK_BUILTIN_IMAGES})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 width)
  list(GET fields 2 height)
  list(GET fields 3 source)
  set(raw ${image_dir}/image${index}.rgba)
  if(source STREQUAL "draw:menubutton")
    add_custom_command(OUTPUT ${raw}
      COMMAND ${VESTRIK_CONVERT} ${VESTRIK_MENUBUTTON_DRAWING} -depth 8 rgba:${raw}
      DEPENDS ${CMAKE_CURRENT_LIST_FILE}
      COMMENT "Drawing built-in image ${name}" VERBATIM)
  else()
    set(file ${VESTRIK_ICON_DIR}/${source})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "Built-in image ${name} needs ${file} (package tango-icon-theme; run scripts/install-deps)")
    endif()
    # Centred on a transparent canvas of the target size (the 18x18 button gets a 1-pixel margin).
    add_custom_command(OUTPUT ${raw}
      COMMAND ${VESTRIK_CONVERT} ${file} -background none -gravity center -extent ${width}x${height}
              -depth 8 rgba:${raw}
      DEPENDS ${file} ${CMAKE_CURRENT_LIST_FILE}
      COMMENT "Converting built-in image ${name}" VERBATIM)
  endif()
  string(APPEND manifest "${name}|${width}|${height}|${raw}\n")
  list(APPEND raw_files ${raw})
  math(EXPR index "${index} + 1")
endforeach()

file(CONFIGURE OUTPUT ${image_dir}/manifest.txt CONTENT "${manifest}")
set(image_source ${image_dir}/builtin_image_data.cpp)
add_custom_command(OUTPUT ${image_source}
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${image_dir}/manifest.txt -DOUTPUT=${image_source}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_images.cmake
  DEPENDS ${raw_files} ${image_dir}/manifest.txt ${CMAKE_CURRENT_LIST_DIR}/embed_images.cmake
  COMMENT "Embedding the built-in images" VERBATIM)
list(APPEND VESTRIK_RESOURCE_SOURCES ${image_source})

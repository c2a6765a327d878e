# SPDX-License-Identifier: GPL-3.0-or-later
# One library a layer (ARCHITECTURE.md), built from the .cpp files of its folder:
#   vrn_layer(NAME FOLDER [USES LAYER...] [LIBRARIES LIBRARY...])
# makes the target vrn718_NAME, which links the layers it USES (by their names) and nothing else
# of the program. A static library alone would not show a call into a layer it may not use (the
# program's link resolves it), so each layer also gets a link check, built with it: a program that
# holds every object of the layer and links only those layers, where such a call is an undefined
# reference. The checks go to layer-checks/ of the build; VRN_LAYER_ROOT is the folder the layers'
# folders are in.
set(VRN_LAYER_CHECK_MAIN ${CMAKE_BINARY_DIR}/layer-checks/main.cpp)
file(CONFIGURE OUTPUT ${VRN_LAYER_CHECK_MAIN}
  CONTENT "// The link check's entry: it runs nothing, it only has to link.\nint main() { return 0; }\n")

function(vrn_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "USES;LIBRARIES")
  file(GLOB sources CONFIGURE_DEPENDS ${VRN_LAYER_ROOT}/${folder}/*.cpp)
  add_library(vrn718_${name} STATIC ${sources})
  list(TRANSFORM layer_USES PREPEND vrn718_)
  target_link_libraries(vrn718_${name} PUBLIC ${layer_USES} PRIVATE ${layer_LIBRARIES})

  add_executable(vrn718_${name}_link_check ${VRN_LAYER_CHECK_MAIN})
  set_target_properties(vrn718_${name}_link_check PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-checks)
  target_link_libraries(vrn718_${name}_link_check PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,vrn718_${name}>")
endfunction()

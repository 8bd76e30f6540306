# Run by the build once the GUI module is linked: writes the module's GNU build id into a
# source of the program, which refuses a module with any other (app/gui_module.cpp).
#   cmake -DREADELF=... -DMODULE=... -DOUTPUT=... -P gui_module_build_id.cmake
execute_process(COMMAND ${READELF} -n ${MODULE} OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
string(REGEX MATCH "Build ID: ([0-9a-f]+)" found "${notes}")
if(failed OR NOT found)
  message(FATAL_ERROR "${MODULE} has no build id")
endif()
file(WRITE ${OUTPUT} "// Written by app/gui_module_build_id.cmake.\n"
     "#include \"app/gui_module.h\"\n\n"
     "const char gui_module_build_id[] = \"${CMAKE_MATCH_1}\";\n")

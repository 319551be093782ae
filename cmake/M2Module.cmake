# quarvel_m2_module(OBJECT_DIR NAME KEY [m2modgen options...])
# Makes OBJECT_DIR/NAME.o from the source that m2modgen writes for the
# module, assembled by the PowerPC assembler, and adds it to the list named
# by the variable QUARVEL_M2_OBJECTS of the caller.
find_program(QUARVEL_PPC_AS powerpc-linux-gnu-as)

function(quarvel_m2_module object_dir name key)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.s)
  set(object ${object_dir}/${name}.o)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${object_dir}
    COMMAND m2modgen ${name} ${key} ${ARGN} > ${source}
    COMMAND ${QUARVEL_PPC_AS} -o ${object} ${source}
    DEPENDS m2modgen
    COMMENT "Making the module ${name}"
    VERBATIM)
  set(QUARVEL_M2_OBJECTS ${QUARVEL_M2_OBJECTS} ${object} PARENT_SCOPE)
endfunction()

# cmake -D BUILD=DIR -D TREE=DIR -D EMULATOR=COMMAND -P EmulatedTree.cmake PROGRAM...
#
# Makes TREE, the build tree BUILD as the end-to-end scripts of a cross build
# see it: every PROGRAM (a path in BUILD) is a script that runs it through
# EMULATOR (the emulator and its options, one command line), and everything
# else is a symbolic link into BUILD. The scripts start the build's programs
# by their paths in the build tree, and a program of another machine does not
# start there on its own.
#
# A program runs as a hard link (a copy where none can be made) .NAME.elf
# beside its script, so that it finds what lies beside it (quarvel its
# library in ../lib/m2lv3/) at the same paths as the script; it gets the
# script's name as its argv[0].

# mirror(DIR): TREE/DIR becomes a directory whose entries link to those of
# BUILD/DIR, apart from the entries it has already.
function(mirror dir)
  if(IS_SYMLINK "${TREE}${dir}")
    file(REMOVE "${TREE}${dir}")
  endif()
  file(MAKE_DIRECTORY "${TREE}${dir}")
  file(GLOB entries RELATIVE "${BUILD}${dir}" "${BUILD}${dir}/*")
  foreach(entry IN LISTS entries)
    set(place "${TREE}${dir}/${entry}")
    if("${BUILD}${dir}/${entry}" STREQUAL "${TREE}" OR EXISTS "${place}" OR IS_SYMLINK "${place}")
      continue()
    endif()
    file(CREATE_LINK "${BUILD}${dir}/${entry}" "${place}" SYMBOLIC)
  endforeach()
endfunction()

# The programs: the arguments after the script's name.
set(programs)
set(after_script -1)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_script GREATER_EQUAL 1)
    list(APPEND programs "${CMAKE_ARGV${i}}")
  elseif(after_script EQUAL 0 OR CMAKE_ARGV${i} STREQUAL "-P")
    math(EXPR after_script "${after_script} + 1")
  endif()
endforeach()

separate_arguments(EMULATOR UNIX_COMMAND "${EMULATOR}")
list(JOIN EMULATOR "' '" emulator)
mirror("")
foreach(program IN LISTS programs)
  file(RELATIVE_PATH relative "${BUILD}" "${program}")
  get_filename_component(dir "${relative}" DIRECTORY)
  get_filename_component(name "${relative}" NAME)
  # Each directory from the top down to the program's becomes a real one.
  set(path "")
  string(REPLACE "/" ";" parts "${dir}")
  foreach(part IN LISTS parts)
    string(APPEND path "/${part}")
    mirror("${path}")
  endforeach()
  set(script "${TREE}/${relative}")
  set(elf "${TREE}${path}/.${name}.elf")
  # Both are made beside their places and renamed into them: a test may run
  # a program while the tree is made again (cpack builds every target first).
  file(REMOVE "${elf}.new" "${script}.new")
  file(CREATE_LINK "${program}" "${elf}.new" COPY_ON_ERROR)
  file(RENAME "${elf}.new" "${elf}")
  file(WRITE "${script}.new"
    "#!/bin/sh\n"
    "# ${relative} of the build tree, run through the emulator.\n"
    "exec '${emulator}' -0 \"$0\" '${elf}' \"$@\"\n")
  file(CHMOD "${script}.new" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(RENAME "${script}.new" "${script}")
endforeach()

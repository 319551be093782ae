# The installed layout, relative to the prefix. quarvel looks for its library
# of object files ("M2Lv3:") in <directory of the program>/../lib/m2lv3/, so
# the programs and the library keep these two places under every prefix; the
# build tree has the same layout (bin/, lib/m2lv3/).
set(QUARVEL_INSTALL_BINDIR bin)
set(QUARVEL_INSTALL_M2LIBDIR lib/m2lv3)
set(QUARVEL_INSTALL_MANDIR share/man)
set(QUARVEL_INSTALL_DOCDIR share/doc/quarvel)

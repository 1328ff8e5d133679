# The command-line compiler tests run the program from the staged installation tree.
add_dependencies(LumetraCLITest lumetra_install_tree LumetraCLI)
target_compile_definitions(LumetraCLITest PRIVATE LUMETRA_INSTALL_TREE_PATH="${LUMETRA_INSTALL_TREE}")
# The signing test signs the PE outputs with osslsigncode, under a certificate made with openssl.
find_program(LUMETRA_OSSLSIGNCODE osslsigncode REQUIRED)
find_program(LUMETRA_OPENSSL openssl REQUIRED)
target_compile_definitions(LumetraCLITest PRIVATE LUMETRA_OSSLSIGNCODE="${LUMETRA_OSSLSIGNCODE}"
                           LUMETRA_OPENSSL="${LUMETRA_OPENSSL}")

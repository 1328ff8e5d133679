# The release tests' HTTPS server presents certificates that the openssl program makes at test
# time (ThrowAwayCertificates.h); without it those tests fail saying so.
find_program(LUMETRA_OPENSSL openssl)
foreach(program IN ITEMS ReleaseCheckTest NewVersionInfoFormTest MainActionsManagerTest
                        MainFormStartTest DesignerDesktopTest)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE LUMETRA_OPENSSL="${LUMETRA_OPENSSL}")
  endif()
endforeach()

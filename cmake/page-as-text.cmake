# cmake -DGROFF=groff -DPAGE=page.1 -DTEXT=page.txt -P page-as-text.cmake
# A manual page as plain ASCII text (no bold or underline by overstriking),
# with CR LF line ends for Windows.
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rLL=78n ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")

# Makes the 32-bit wine prefix that the Windows build's tests run in, once,
# before ctest runs anything: tests run in parallel and must not race to
# create it.
if(NOT NIBDEC_WINE_PREFIX OR EXISTS "${NIBDEC_WINE_PREFIX}/system.reg")
  return()
endif()

find_program(NIBDEC_WINEBOOT wineboot REQUIRED)
message(STATUS "Creating the 32-bit wine prefix ${NIBDEC_WINE_PREFIX}")
execute_process(
  COMMAND env WINEPREFIX=${NIBDEC_WINE_PREFIX} WINEARCH=win32 WINEDEBUG=-all ${NIBDEC_WINEBOOT} --init
  RESULT_VARIABLE wineboot_result OUTPUT_QUIET ERROR_QUIET)
# The registry files are written when the wine server ends.
execute_process(COMMAND env WINEPREFIX=${NIBDEC_WINE_PREFIX} wineserver --wait OUTPUT_QUIET ERROR_QUIET)
if(NOT wineboot_result EQUAL 0 OR NOT EXISTS "${NIBDEC_WINE_PREFIX}/system.reg")
  message(FATAL_ERROR "wineboot could not create ${NIBDEC_WINE_PREFIX} (is 32-bit wine, wine32:i386, installed?)")
endif()

# Turns one scdoc page into roff: cmake -DSCDOC=... -DINPUT=... -DOUTPUT=... -P run_scdoc.cmake.
# The build and the test that the committed roff is current both come through here, so that
# they agree on the date printed in the page footer.

# The date in the footer of every page (2026-12-22). Move it on when the pages change.
set(manual_date_epoch 1797897600)

foreach(required SCDOC INPUT OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run_scdoc.cmake needs -D${required}=...")
  endif()
endforeach()

set(ENV{SOURCE_DATE_EPOCH} ${manual_date_epoch})
execute_process(
  COMMAND ${SCDOC}
  INPUT_FILE ${INPUT}
  OUTPUT_FILE ${OUTPUT}.part
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "scdoc failed on ${INPUT}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})

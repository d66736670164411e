# Support shared by the test programs.
#
# wb_testsupport: the headers of tests/support (answering dialogs, a Qt main, the corpus folder)
# and where the corpus of real Office files lives.
add_library(wb_testsupport INTERFACE)
target_include_directories(wb_testsupport INTERFACE ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_definitions(wb_testsupport INTERFACE
  WB_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")

# Every program that uses GoogleTest prints Qt strings as text; the header goes first into each
# file so that no earlier use fixes another printer (see tests/support/QtPrint.h).
set_property(TARGET GTest::gtest APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
             -include ${CMAKE_SOURCE_DIR}/tests/support/QtPrint.h)

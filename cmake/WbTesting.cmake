# Support shared by the test programs.
#
# wb_testsupport: the headers of tests/support (answering dialogs, the corpus folder,
# LibreOffice as a reader, Office fixtures through office_fixture.py), where the corpus of real
# Office files lives and where the fixture script is.
add_library(wb_testsupport INTERFACE)
target_include_directories(wb_testsupport INTERFACE ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_definitions(wb_testsupport INTERFACE
  WB_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus"
  WB_OFFICE_FIXTURE="${CMAKE_SOURCE_DIR}/tests/support/office_fixture.py")

# wb_office_test_main: main() of the test programs that start LibreOffice through the converter
# (QCoreApplication, a private TMPDIR that shows leftover files, the offices ended before it
# goes). Linked, never listed among a program's sources.
add_library(wb_office_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/OfficeTestMain.cpp)
target_link_libraries(wb_office_test_main PUBLIC wb_legacy GTest::gtest Qt6::Core)

# wb_widget_test_main: main() of the test programs with widgets (an offscreen QApplication).
add_library(wb_widget_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/WidgetTestMain.cpp)
target_link_libraries(wb_widget_test_main PUBLIC GTest::gtest Qt6::Widgets)

# Every program that uses GoogleTest prints Qt strings as text; the header goes first into each
# file so that no earlier use fixes another printer (see tests/support/QtPrint.h).
set_property(TARGET GTest::gtest APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
             -include ${CMAKE_SOURCE_DIR}/tests/support/QtPrint.h)

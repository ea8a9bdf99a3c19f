# Google Test as built from its sources in this tree (cmake/windows.cmake): its targets exist
# already, under the names the tests link.
if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gtest_main)
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "Google Test's targets are not built in this tree")
  return()
endif()
set(GTest_FOUND TRUE)

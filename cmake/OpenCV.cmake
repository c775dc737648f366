# Debian's libopencv-imgcodecs-dev ships neither a CMake package nor a
# pkg-config file, so the two libraries we use are found by hand.
find_path(OPENCV_INCLUDE_DIR opencv2/imgcodecs.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIBRARY opencv_core REQUIRED)
find_library(OPENCV_IMGCODECS_LIBRARY opencv_imgcodecs REQUIRED)
add_library(opencv_imgcodecs_only INTERFACE)
target_include_directories(opencv_imgcodecs_only SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(opencv_imgcodecs_only INTERFACE ${OPENCV_IMGCODECS_LIBRARY} ${OPENCV_CORE_LIBRARY})

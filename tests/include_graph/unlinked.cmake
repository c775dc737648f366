# A target b whose source includes a's header while b links nothing.
set(here ${CMAKE_CURRENT_LIST_DIR})
set(TARGETS a b)
set(a_DIR ${here}/a)
set(a_FILES ${here}/a/a.h)
set(b_DIR ${here}/b)
set(b_FILES ${here}/b/b.cpp)
